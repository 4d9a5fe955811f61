#!/usr/bin/env bash
# Runs the demo job against the build in $1: the qel runner with the modules
# of that build (the test engine until the security-price engine exists).
set -euo pipefail
build=${1:-build/main}
[ -d "$build" ] && build=$(cd "$build" && pwd)
cd "$(dirname "$0")/.."
if [ -x "$build/qelhost/qel" ] && [ -f demo/demo.qel ]; then
  exec "$build/qelhost/qel" -m "$build/modules" demo/demo.qel
fi
echo "The qel runner is not built yet; nothing to demonstrate." >&2
exit 1
