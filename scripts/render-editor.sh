#!/usr/bin/env bash
# Photographs the real running plug-in window for the README: the built VST3
# loaded by JUCE's hosting code, a chord held, the help box open above the
# window, all under a private Xvfb (tests/host/WindowTool.cpp). Writes
# docs/editor.png. With --idle-cpu it instead measures what an idle open window
# costs the message thread.
#   scripts/render-editor.sh [--idle-cpu [seconds]] [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=picture
seconds=10
if [ "${1:-}" = "--idle-cpu" ]; then
    mode=idle-cpu
    shift
    if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
        seconds=$1
        shift
    fi
fi
buildDir="${1:-build}"

if [ ! -f "$buildDir/CMakeCache.txt" ]; then
    scripts/setup.sh
    cmake -S . -B "$buildDir" -G Ninja
fi
cmake --build "$buildDir" --target tarvendale-window

if [ "$mode" = idle-cpu ]; then
    scripts/with-xvfb.sh "$buildDir/tests/host/tarvendale-window" idle-cpu "$seconds"
else
    scripts/with-xvfb.sh "$buildDir/tests/host/tarvendale-window" picture docs/editor.png
    echo "render-editor: wrote docs/editor.png"
fi
