#!/usr/bin/env bash
# Checks that every C++ file of the project is formatted as .clang-format says.
# Run clang-format -i on a file it names to mend it.
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "check-format: all C++ files formatted"
