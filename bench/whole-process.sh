#!/bin/sh
# velko-crc32sum against the 1 MiB read + ISA-L loop as whole processes on the
# page-cached 1 GiB file: hyperfine for wall time, perf stat for CPU time
# (task-clock, user, system). The two alternate, ROUNDS times each.
# Usage: bench/whole-process.sh BUILD_DIR [ROUNDS]
set -eu
build=${1:?build directory}
rounds=${2:-3}
file=${VELKO_BENCH_FILE:-/tmp/velko-bench-1GiB.bin}
[ -f "$file" ] || "$build/bench/file_bench" 1 >/dev/null
ours="$build/cli/velko-crc32sum $file"
isal="$build/bench/isal_sum $file"
[ "$($ours | cut -c1-8)" = "$($isal | cut -c1-8)" ] || { echo "checksums differ" >&2; exit 1; }
i=0
while [ "$i" -lt "$rounds" ]; do
    hyperfine -N -w 2 -r 10 "$ours" "$isal" 2>/dev/null | grep -E "Benchmark|Time|±|faster|^ +[0-9.]+ ± "
    for cmd in "$ours" "$isal"; do
        perf stat -r 10 -e task-clock $cmd 2>&1 >/dev/null | grep -E "task-clock|user|sys" | sed "s|^|  ${cmd%% *}: |"
    done
    i=$((i + 1))
done
