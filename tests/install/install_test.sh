#!/usr/bin/env bash
# install_test.sh BUILD CMAKE SOURCE_DIR SAMPLE_STOCKS CXX LIBDIR
# Installs BUILD into a fresh prefix and checks what a user finds there: the
# programs, the five modules and no test module, the library files and the
# default catalog, the headers, the archive and the CMake package; a
# consumer project built with find_package(kevr) reads a database the
# installed builder made, and the installed qel reads it through both
# engines with no directory given, also after the prefix has moved.
set -u
build=$1 cmake=$2 here=$3 sample=$4 cxx=$5 libdir=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
p=$work/prefix
for f in bin/qel bin/kevr_dbbuild share/kevr/kevr_error_msg.dat share/kevr/stk_inp.dat \
         share/kevr/catalog/qelhelp/datafmt/zqv920s.filefmt include/kevr/kevr.h $libdir/libkevr.a \
         $libdir/cmake/kevr/kevrConfig.cmake $libdir/cmake/kevr/kevrConfigVersion.cmake $libdir/cmake/kevr/kevrTargets.cmake; do
  [ -e "$p/$f" ] || fail "$f is not installed"
done
modules=$(cd "$p/$libdir/kevr/modules" && ls | sort | tr '\n' ' ')
[ "$modules" = "qelekevr.so qelexzmb.so uwfkevrd.so uwikevrd.so uwukevrd.so " ] || fail "installed modules: $modules"

# The installed builder writes the library directory with the installed message file.
"$p/bin/kevr_dbbuild" --lib "$work/db/lib" --root "$work/db/stocks" --describe "$sample" >/dev/null || fail "the installed builder"
cmp -s "$work/db/lib/kevr_error_msg.dat" "$p/share/kevr/kevr_error_msg.dat" || fail "the builder's message file"

# Another project: configured against the prefix alone.
consumer=$work/consumer-src
mkdir -p "$consumer"
cp "$here/consumer.cmake" "$consumer/CMakeLists.txt"
cp "$here/consumer.cpp" "$consumer/"
"$cmake" -S "$consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$p" -DCMAKE_CXX_COMPILER="$cxx" \
  >"$work/consumer.log" 2>&1 || { cat "$work/consumer.log"; fail "configuring the consumer"; }
"$cmake" --build "$work/consumer" >>"$work/consumer.log" 2>&1 || { cat "$work/consumer.log"; fail "building the consumer"; }
out=$(KEVR_LIB=$work/db/lib/ KEVR_ENV_ROOT=$work/db/stocks/ KEVR_ENV_ELOG=$work/ KEVR_ENV_ULOG=$work/ \
      "$work/consumer/consumer" "$work/db/stocks/") || fail "the consumer failed ($?)"
[ "$out" = "10001 10" ] || fail "the consumer read: $out"

# The installed qel, moved with its prefix, finds its modules and catalog there.
mv "$p" "$work/moved"
p=$work/moved
"$p/bin/qel" --version | grep -q "modules: $p/bin/../$libdir/kevr/modules" || fail "qel --version: $("$p/bin/qel" --version)"
cat >"$work/p.qel" <<QEL
libname s qelekevr '$work/db/stocks/' SETID=10 PERMNO=10001;
proc print data=s.prc (obs=1);
libname m qelexzmb '$work/db/stocks/' setid=10 itemlist='PRC' permno=10001;
proc print data=m.prices (obs=1);
QEL
out=$(cd "$work" && KEVR_LIB=$work/db/lib/ KEVR_ENV_ROOT=$work/db/stocks/ KEVR_ENV_ELOG=$work/ KEVR_ENV_ULOG=$work/ \
      KEVRDB_QELCAL=$work/db/stocks/ "$p/bin/qel" p.qel 2>&1) || fail "the installed qel: $out"
echo "$out" | grep -Eq '^ +1 +10001 +19980102 +10$' || fail "QELEKEVR through the installed qel: $out"
echo "$out" | grep -Eq '^ +1 +10001 +DSTK +19980102 +10.000000$' || fail "QELEXZMB through the installed qel: $out"
# A catalog directory of the program's own: the default member definitions stay found.
out=$(cd "$work" && KEVR_LIB=$work/db/lib/ KEVR_ENV_ROOT=$work/db/stocks/ KEVR_ENV_ELOG=$work/ KEVR_ENV_ULOG=$work/ \
      KEVRDB_QELCAL=$work/db/stocks/ "$p/bin/qel" -c "$work/mycatalogs" p.qel 2>&1) || fail "qel -c DIR: $out"
echo "$out" | grep -Eq '^ +1 +10001 +19980102 +10$' || fail "QELEKEVR with qel -c DIR: $out"
echo "install: ok"
