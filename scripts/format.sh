#!/usr/bin/env bash
# Formats every C and C++ file of ours in place.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files --cached --others --exclude-standard -z -- '*.cpp' '*.h' '*.c' '*.cc' | xargs -0 -r clang-format -i
