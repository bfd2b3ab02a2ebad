#!/bin/bash
# Fails, naming the files, when a tracked C++ source differs from what clang-format makes of it
# with the repository's .clang-format. Changes nothing: `clang-format -i FILE` formats one.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."

if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "Format check skipped: not a git checkout."
    exit 0
fi
# One clang-format for every file: it reports each place it would change and fails if there is one.
if ! report=$(git ls-files -z -- '*.cpp' '*.h' \
        | xargs -0 clang-format --style=file --dry-run --Werror --ferror-limit=1 2>&1); then
    echo "Not formatted as .clang-format asks (clang-format -i FILE fixes one):" >&2
    grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
    exit 1
fi
echo "Format check: every tracked .cpp and .h is as clang-format leaves it."
