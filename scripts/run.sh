#!/usr/bin/env bash
# The run command: sets up, builds, renders a demo through the shifter, then
# builds both plug-in files, installs them in ~/.vst3 and ~/.vst, and renders the
# same input through the installed VST3 with the same shift.
#   scripts/run.sh [input.wav [output.wav [pitch-semitones [timbre-semitones]]]]
# Without an input it makes a demo file in out/ first. Without a timbre shift the
# formant factor is 1. Paths are taken relative to where the command is run. The
# plug-in's rendering goes to out/demo-plugin.wav.
set -euo pipefail
input="${1:+$(realpath -m -- "$1")}"
output="$(realpath -m -- "${2:-$(dirname "$0")/../out/demo-shifted.wav}")"
cd "$(dirname "$0")/.."

# The plug-in's settings for the same shift, worked out before anything is built:
# both wheels at their widest range, 48 semitones (normalised 1), so a wheel
# setting is 0.5 + semitones / 48.
wheel_setting() {
    awk -v s="$1" 'BEGIN { v = 0.5 + s / 48; if (v < 0 || v > 1) exit 1; printf "%.8f", v }' \
        || { echo "run: the plug-in takes shifts from -24 to 24 semitones, got $1" >&2; exit 2; }
}
render_args=(--param mainRange=1 --param mainWheelPar="$(wheel_setting "${3:-7}")")
if [ -n "${4:-}" ]; then
    render_args+=(--param toggleSize=1 --param timbRange=1 --param timbWheelPar="$(wheel_setting "$4")")
fi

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

# The plug-in files, installed where Linux hosts look for them.
cmake --build build --target Tarvendale_VST3 Tarvendale_VST tarvendale-render
vst3_dir="$HOME/.vst3"
vst2_dir="$HOME/.vst"
mkdir -p "$vst3_dir" "$vst2_dir"
artefacts="build/Tarvendale_artefacts/$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' build/CMakeCache.txt)"
rm -rf "$vst3_dir/Tarvendale.vst3"
cp -R "$artefacts/VST3/Tarvendale.vst3" "$vst3_dir/"
cp "$artefacts/VST/Tarvendale.so" "$vst2_dir/"
cp "$artefacts/VST/"*-OFL.txt "$vst2_dir/"   # the typefaces' licences travel with it
echo "run: installed $vst3_dir/Tarvendale.vst3 and $vst2_dir/Tarvendale.so"

# The same input through the installed VST3; the render tool prints its latency.
build/tools/tarvendale-render "$vst3_dir/Tarvendale.vst3" "$input" out/demo-plugin.wav "${render_args[@]}"
