#!/usr/bin/env bash
# The test command: sets up, builds everything and runs every test with CTest.
#   scripts/test.sh              Release build in build/
#   scripts/test.sh --sanitize   the same under ASan + UBSan, in build-asan/
#   scripts/test.sh --thread     the processor and editor test program alone
#                                under ThreadSanitizer, in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."

buildDir=build
extra=()
skip=()
if [ "${1:-}" = "--sanitize" ]; then
    buildDir=build-asan
    # The sound measurements run several times slower under the sanitizers:
    # each case gets longer, and the two sweeps of sines across every edge of
    # the spectra (thousands of runs of the same voice paths the other sound
    # tests take) run in the Release build only.
    extra=(-DTARVENDALE_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVENDALE_TEST_TIMEOUT=600)
    skip=(-E 'ShifterVoice\.(ShiftedSinesCarryNoForeignNarrowLines|OpenTimbreAddsNoLinesToShiftedSines)$')
fi

# The threads meet in the processor and the editor, so only their test program
# is built (no plug-in, no tools): any race report there fails the run. The
# shifter's tests are single-threaded and run many times slower under TSan.
if [ "${1:-}" = "--thread" ]; then
    scripts/setup.sh
    cmake -S . -B build-tsan -G Ninja -DTARVENDALE_THREAD_SANITIZE=ON -DTARVENDALE_BUILD_PLUGIN=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build-tsan --target tarvendale_gui_tests
    export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 history_size=7 second_deadlock_stack=1 suppressions=$PWD/tests/tsan-suppressions.txt}"
    exec scripts/with-xvfb.sh build-tsan/tests/tarvendale_gui_tests --gtest_brief=1
fi

scripts/setup.sh
cmake -S . -B "$buildDir" -G Ninja "${extra[@]}"
cmake --build "$buildDir"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan-suppressions.txt:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Every test runs with a private X server, so the ones that open real windows,
# move the mouse and type need no display of the machine.
scripts/with-xvfb.sh ctest --test-dir "$buildDir" --output-on-failure -j "$(nproc)" "${skip[@]}"
