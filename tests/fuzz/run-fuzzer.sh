#!/bin/bash
# Runs one fuzzer for a bounded time from its committed seeds.
#   run-fuzzer.sh FUZZER SEED_DIR WORK_DIR SECONDS [libFuzzer options...]
# New inputs go to WORK_DIR/corpus, a crashing input to WORK_DIR/crash-*;
# the exit status is non-zero on any crash, leak, timeout or sanitizer report.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
shift 4
[ -d "$seeds" ] || { echo "no seed corpus at $seeds" >&2; exit 2; }
mkdir -p "$work/corpus"
exec "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
  -artifact_prefix="$work/" "$@" "$work/corpus" "$seeds"
