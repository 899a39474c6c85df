#!/usr/bin/env bash
# Redraws every picture of resources/ with the face generator (tools/FaceGenerator.cpp)
# and the README's picture of the face, docs/face.png. The key shapes (*.svg) are
# hand-written and the typefaces come from npm (scripts/setup.sh); neither is touched.
#   scripts/make-resources.sh [build folder]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

buildDir="${1:-build}"
if [ ! -f "$buildDir/CMakeCache.txt" ]; then
    scripts/setup.sh
    cmake -S . -B "$buildDir" -G Ninja
fi
cmake --build "$buildDir" --target tarvendale-face
"$buildDir/tools/tarvendale-face" resources --preview docs/face.png
echo "make-resources: wrote resources/*.png and docs/face.png; rebuild to embed them"
