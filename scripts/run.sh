#!/usr/bin/env bash
# The run command: sets up, builds, and renders a demo through the shifter.
#   scripts/run.sh [input.wav [output.wav [pitch-semitones [timbre-semitones]]]]
# Without an input it makes a demo file in out/ first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build --target tarvendale-shift

mkdir -p out
input="${1:-}"
if [ -z "$input" ]; then
    input=out/demo-input.wav
    build/tools/tarvendale-shift --make-demo "$input"
fi
build/tools/tarvendale-shift "$input" "${2:-out/demo-shifted.wav}" "${3:-7}" "${4:-0}"
