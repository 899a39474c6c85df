#!/usr/bin/env bash
# Runs the user's cost cases of two builds of tarvendale_processor_bench in
# turns and prints them side by side, so both figures come from one run on
# the same machine load:
#   scripts/compare-processor-bench.sh <before-bench> <after-bench> [rounds]
# e.g. a copy of build/bench/tarvendale_processor_bench built from main, and
# the one of a branch. Each round runs both programs once; a case's figure is
# its lowest over the rounds (a shared machine only ever adds time): the share
# of one core and the worst block, both in thread CPU time.
set -euo pipefail

if [ $# -lt 2 ]; then
    sed -n '2,10p' "$0" >&2
    exit 2
fi
before=$1
after=$2
rounds=${3:-3}
filter='userCost|worstBlock'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for ((r = 0; r < rounds; r++)); do
    for side in before after; do
        "${!side}" --benchmark_filter="$filter" --benchmark_min_time=1 --benchmark_format=json \
            > "$work/$side-$r.json" 2> /dev/null
    done
done

python3 - "$work" "$rounds" << 'EOF'
import json, sys

work, rounds = sys.argv[1], int(sys.argv[2])

def figures(side):
    best = {}
    for r in range(rounds):
        for b in json.load(open(f"{work}/{side}-{r}.json"))["benchmarks"]:
            name = b["name"]
            if name.startswith("worstBlock"):
                value = b["worst_ms"]
            else:
                value = b["core_pct"]
            best[name] = min(value, best.get(name, value))
    return best

before, after = figures("before"), figures("after")
print(f"{'case':52} {'before':>9} {'after':>9} {'change':>8}")
for name, old in before.items():
    new = after.get(name)
    unit = "ms" if name.startswith("worstBlock") else "% core"
    if new is None:
        print(f"{name:52} {old:9.3f}   (missing)  {unit}")
        continue
    print(f"{name:52} {old:9.3f} {new:9.3f} {100.0 * (new - old) / old:+7.1f}%  {unit}")
EOF
