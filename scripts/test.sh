#!/usr/bin/env bash
# The test command: sets up, builds everything and runs every test with CTest.
#   scripts/test.sh              Release build in build/
#   scripts/test.sh --sanitize   the same under ASan + UBSan, in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

buildDir=build
extra=()
if [ "${1:-}" = "--sanitize" ]; then
    buildDir=build-asan
    extra=(-DTARVENDALE_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi

scripts/setup.sh
cmake -S . -B "$buildDir" -G Ninja "${extra[@]}"
cmake --build "$buildDir"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Every test runs with a private X server, so the ones that open real windows,
# move the mouse and type need no display of the machine.
scripts/with-xvfb.sh ctest --test-dir "$buildDir" --output-on-failure -j "$(nproc)"
