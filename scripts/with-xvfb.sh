#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server of its own, so the
# tests that open real windows, move the mouse and type need no display of the
# machine. The server picks a free display number (-displayfd) and does not reset
# when a client disconnects (-noreset: the window-manager atoms that the test
# programs create must survive from one program to the next). The server stops
# when the command ends; the command's exit status is returned.
#   scripts/with-xvfb.sh <command> [args...]
set -euo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "with-xvfb: Xvfb is missing (scripts/setup.sh installs it)" >&2
    exit 1
fi

displayFile=$(mktemp)
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1080x24 3>"$displayFile" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$displayFile"' EXIT

for _ in $(seq 100); do
    if grep -q '^[0-9]' "$displayFile"; then
        break
    fi
    if ! kill -0 "$server" 2>/dev/null; then
        echo "with-xvfb: Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.1
done
number=$(head -n 1 "$displayFile")
if [ -z "$number" ]; then
    echo "with-xvfb: Xvfb gave no display number within 10 s" >&2
    exit 1
fi

export DISPLAY=":$number"
status=0
"$@" || status=$?
exit "$status"
