#!/usr/bin/env bash
# The run command: sets up, builds, and renders a demo through the shifter.
#   scripts/run.sh [input.wav [output.wav [pitch-semitones [timbre-semitones]]]]
# Without an input it makes a demo file in out/ first. Without a timbre shift the
# formant factor is 1. Paths are taken relative to where the command is run.
set -euo pipefail
input="${1:+$(realpath -m -- "$1")}"
output="$(realpath -m -- "${2:-$(dirname "$0")/../out/demo-shifted.wav}")"
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build --target tarvendale-shift

mkdir -p out
if [ -z "$input" ]; then
    input=out/demo-input.wav
    build/tools/tarvendale-shift --make-demo "$input"
fi
shift_args=("$input" "$output" "${3:-7}")
if [ -n "${4:-}" ]; then
    shift_args+=("$4")
fi
build/tools/tarvendale-shift "${shift_args[@]}"
echo "run: the shifted file is $output"
