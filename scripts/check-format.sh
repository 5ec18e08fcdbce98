#!/usr/bin/env bash
# Fails when any C or C++ file of ours differs from .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c' '*.cc')
[ ${#files[@]} -eq 0 ] && exit 0
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/tamsa-format.$$; then
    grep -E '^[^ ].*: (error|warning)' /tmp/tamsa-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
    echo "Run: clang-format -i <file>   (or scripts/format.sh for the whole tree)"
    rm -f /tmp/tamsa-format.$$
    exit 1
fi
rm -f /tmp/tamsa-format.$$
