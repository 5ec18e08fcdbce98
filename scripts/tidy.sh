#!/usr/bin/env bash
# clang-tidy over our sources.  scripts/tidy.sh          all files
#                                 scripts/tidy.sh --recent files changed in the last day's commits (CI)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TAMSA_BUILD_DIR:-build}
[ -f "$build/compile_commands.json" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" >/dev/null   # generated headers must exist
if [ "${1:-}" = "--recent" ]; then
    since=$(git log -1 --format=%ct)
    mapfile -t files < <(git log --since="$((since - 86400))" --name-only --format= -- '*.cpp' | sort -u)
else
    mapfile -t files < <(git ls-files -- '*.cpp')
fi
existing=()
for f in "${files[@]}"; do
    [ -f "$f" ] && grep -q "\"file\": \"$PWD/$f\"" "$build/compile_commands.json" && existing+=("$f")
done
[ ${#existing[@]} -eq 0 ] && { echo "clang-tidy: nothing to check"; exit 0; }
echo "clang-tidy: ${#existing[@]} files"
printf '%s\0' "${existing[@]}" | xargs -0 -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null
