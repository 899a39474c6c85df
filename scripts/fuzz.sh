#!/usr/bin/env bash
# Fuzzes the saved-state restore with libFuzzer for a bounded time.
#   scripts/fuzz.sh [seconds]     (default 60)
# Configures a clang build with ASan and UBSan in build-fuzz/, builds the fuzz
# target and runs it from the seed corpus in tests/fuzz/corpus/; new inputs go to
# build-fuzz/corpus/, and tests/fuzz/state.dict gives it the state's words.
# Exits non-zero when the fuzzer finds a crash, leaving the input that caused it
# in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "fuzz: seconds must be a positive whole number, got '$seconds'" >&2
    exit 2
fi

scripts/setup.sh
cmake -S . -B build-fuzz -G Ninja -DTARVENDALE_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz --target tarvendale_state_fuzzer

mkdir -p build-fuzz/corpus build-fuzz/findings
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# -timeout: one input (a fresh processor, a restore, two blocks) takes
# milliseconds; ten seconds means a hang.
build-fuzz/tests/fuzz/tarvendale_state_fuzzer \
    -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -dict=tests/fuzz/state.dict \
    -artifact_prefix=build-fuzz/findings/ \
    build-fuzz/corpus tests/fuzz/corpus
echo "fuzz: no crash in ${seconds} s"
