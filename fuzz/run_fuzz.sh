#!/bin/sh
# Runs every fuzz target of a fuzz build for a bounded time, all in parallel.
#   run_fuzz.sh BUILD_DIR SECONDS
# Corpora grow in BUILD_DIR/fuzz-corpus/<target> (seeded by make_seeds),
# findings land in BUILD_DIR/fuzz-findings, logs in BUILD_DIR/fuzz-logs.
# A finding is replayed with: BUILD_DIR/fuzz/<target> <finding file>
# Exits non-zero when any target reports a finding.
set -u
build=$1
seconds=${2:-60}
bin=$build/fuzz
corpus=$build/fuzz-corpus
findings=$build/fuzz-findings
logs=$build/fuzz-logs
mkdir -p "$corpus" "$findings" "$logs"
"$bin/make_seeds" "$corpus" || exit 1
pids=""
for t in "$bin"/fuzz_*; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  mkdir -p "$corpus/$name"
  # The library's own output is dropped; sanitizer reports go to
  # <target>.asan.* / <target>.ubsan.* next to the log.
  ASAN_OPTIONS="log_path=$logs/$name.asan:quarantine_size_mb=32" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/$name.ubsan" \
  "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -close_fd_mask=3 \
       -print_final_stats=1 -artifact_prefix="$findings/$name-" "$corpus/$name" \
       >"$logs/$name.log" 2>&1 &
  pids="$pids $!:$name"
done
status=0
for entry in $pids; do
  pid=${entry%%:*}
  name=${entry#*:}
  if wait "$pid"; then result=ok; else result=FINDING; status=1; fi
  runs=$(grep -h 'stat::number_of_executed_units' "$logs/$name.log" | awk '{print $2}')
  echo "$name: $result, ${runs:-?} executions (log $logs/$name.log)"
done
exit $status
