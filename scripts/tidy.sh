#!/usr/bin/env bash
# clang-tidy over our sources.  scripts/tidy.sh          all files
#                                 scripts/tidy.sh --recent files changed in the last day's commits (CI)
set -euo pipefail
cd "$(dirname "$0")/.."
# clang-tidy reads each file's own compile command, so its tree compiles file by file (no unity batches) and
# without gcc's precompiled headers, which clang cannot read. Configuring it is enough: no source includes a
# generated header.
build=build-tidy
cmake -S . -B "$build" -G Ninja -DCMAKE_UNITY_BUILD=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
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
