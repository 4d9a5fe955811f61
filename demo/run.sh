#!/usr/bin/env bash
# demo/run.sh [BUILD [DIR]]: runs the demo job against the build in BUILD
# (default build/main) in the directory DIR (default BUILD/demo, made anew):
# builds with the builder a stock root (the daily stock set 10 and the
# fundamentals set 200 of the companies linked to its securities, as the
# README's builder sequence does), an index root (set 440), a treasury root
# (set 100) and a merged root (set 250) from the builder's sample
# descriptions, then runs demo/demo.qel there with the build's modules: the
# two data engines and the three date modules. The stock root is the calendar
# root (KEVRDB_QELCAL) whose calendars QELEKEVR and the date modules use: the
# trading days of its stocks, and the annual, quarterly and monthly calendars
# the builder gives it with the fundamentals.
set -euo pipefail
build=${1:-build/main}
[ -d "$build" ] && build=$(cd "$build" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
qel=$build/qelhost/qel
dbbuild=$build/tools/dbbuild/kevr_dbbuild
if [ ! -x "$qel" ] || [ ! -x "$dbbuild" ]; then
  echo "The qel runner or the builder is not built yet; nothing to demonstrate." >&2
  exit 1
fi
demo=${2:-$build/demo}
rm -rf "$demo"
mkdir -p "$demo/log"
demo=$(cd "$demo" && pwd)
samples=$top/tools/dbbuild
# Each run widens the library directory's init file to what it served before,
# so the last one serves every set.
{
  "$dbbuild" --lib "$demo/lib" --root "$demo/treasury" --setid 100 --describe "$samples/sample_treasury.txt"
  "$dbbuild" --lib "$demo/lib" --root "$demo/merged" --setid 250 --describe "$samples/sample_zmb.txt"
  "$dbbuild" --lib "$demo/lib" --root "$demo/indexes" --setid 440 --describe "$samples/sample_indexes.txt"
  "$dbbuild" --lib "$demo/lib" --root "$demo/stocks" --describe "$samples/sample_stocks.txt"
  "$dbbuild" --lib "$demo/lib" --root "$demo/stocks" --setid 200 --describe "$samples/sample_fundamentals.txt"
} > "$demo/log/build.txt" 2>&1 || { cat "$demo/log/build.txt" >&2; exit 1; }
export KEVR_LIB=$demo/lib/ KEVR_ENV_ROOT=$demo/stocks/ KEVR_ENV_ELOG=$demo/log/ KEVR_ENV_ULOG=$demo/log/
export KEVRDB_QELCAL=$demo/stocks/
cd "$demo"
exec "$qel" -m "$build/modules" "$top/demo/demo.qel"
