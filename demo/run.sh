#!/usr/bin/env bash
# Runs the demo job against the build in $1: builds a small stock, index,
# treasury and merged database with the builder (daily stock set 10, index
# set 440, treasury set 100 and merged set 250, from the builder's sample
# descriptions) in $1/demo, then
# runs demo/demo.qel there with the build's modules: the two data engines
# and the three date modules. The stock root also holds the trading-day
# calendar the date modules read.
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
demo=$build/demo
rm -rf "$demo"
mkdir -p "$demo/stocks" "$demo/indexes" "$demo/treasury" "$demo/merged" "$demo/lib" "$demo/log"
# The stock database comes last: its run writes the library directory's init
# file the security-price engine and the date modules configure from (the
# merged-database engine configures from each root's own reference).
{
  "$dbbuild" --lib "$demo/lib" --root "$demo/treasury" --setid 100 --describe "$top/tools/dbbuild/sample_treasury.txt"
  "$dbbuild" --lib "$demo/lib" --root "$demo/merged" --setid 250 --describe "$top/tools/dbbuild/sample_zmb.txt"
  "$dbbuild" --lib "$demo/lib" --root "$demo/indexes" --setid 440 --describe "$top/tools/dbbuild/sample_indexes.txt"
  "$dbbuild" --lib "$demo/lib" --root "$demo/stocks" --describe "$top/tools/dbbuild/sample_stocks.txt"
} > "$demo/log/build.txt" 2>&1 || { cat "$demo/log/build.txt" >&2; exit 1; }
# The member definitions the engine reads, beside the init and message files.
cp "$build"/kevrlib/stk_inp.dat "$build"/kevrlib/ind_inp.dat "$build"/kevrlib/qtn_inp.dat "$build"/kevrlib/kevrinp.dat "$demo/lib/"
export KEVR_LIB=$demo/lib/ KEVR_ENV_ROOT=$demo/stocks/ KEVR_ENV_ELOG=$demo/log/ KEVR_ENV_ULOG=$demo/log/
export KEVRDB_QELCAL=$demo/stocks/
cd "$demo"
exec "$qel" -m "$build/modules" "$top/demo/demo.qel"
