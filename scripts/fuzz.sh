#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (every library they reach carries coverage hooks, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs one of them.
#
#   scripts/fuzz.sh pelorin|reports [RUNS [SECONDS]] [-- more libFuzzer flags]
#
# New inputs go to build-fuzz/corpus/TARGET, crashes to build-fuzz/findings/; the seeds in the repository are read,
# never written. The run is niced: the fuzzer takes one core and leaves the others to interactive work.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-}
case "$target" in
pelorin) seeds=tests/pelorin/fuzz-corpus flags=(-max_len=4096) ;;
# The entropic schedule updates a 4 MB frequency table for every feature of every run; the report engine's
# many comparisons made that a third of each input, for no more coverage in our runs.
reports) seeds=tests/reports/fuzz-corpus flags=(-max_len=8192 -entropic=0) ;;
*)
    echo "usage: $0 pelorin|reports [RUNS [SECONDS]] [-- libFuzzer flags]" >&2
    exit 2
    ;;
esac
shift
runs=1000000
seconds=3600
if [ $# -gt 0 ] && [ "$1" != "--" ]; then runs=$1 && shift; fi
if [ $# -gt 0 ] && [ "$1" != "--" ]; then seconds=$1 && shift; fi
[ "${1:-}" = "--" ] && shift

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMSA_FUZZ=ON \
    -DTAMSA_GUI=OFF >/dev/null
cmake --build build-fuzz --target "${target}_fuzz"

mkdir -p "build-fuzz/corpus/$target" build-fuzz/findings
export QT_QPA_PLATFORM=offscreen
# One process per run: re-reading the corpus directory every second (-reload, a stat of each of its files, for
# inputs other processes found) took a tenth of the report target's time once the corpus held 16,000 inputs.
exec nice -n 10 "build-fuzz/bin/${target}_fuzz" -runs="$runs" -max_total_time="$seconds" -timeout=10 -reload=0 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-" "${flags[@]}" "$@" \
    "build-fuzz/corpus/$target" "$seeds"
