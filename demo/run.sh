#!/usr/bin/env bash
# Runs the demo job against the build in $1.
set -euo pipefail
build=${1:-build/main}
if [ -x "$build/qelhost/qel" ] && [ -f demo/demo.qel ]; then
  exec "$build/qelhost/qel" demo/demo.qel
fi
echo "The qel runner is not built yet; nothing to demonstrate." >&2
exit 1
