#!/usr/bin/env bash
# Builds the browser version, installs the driver (puppeteer-core, never a
# browser of its own: Debian's chromium is used) and runs the browser test.
# Arguments go to run.js (a build folder, then case names).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
"$root/scripts/web.sh" >/dev/null
export PUPPETEER_SKIP_DOWNLOAD=1
if [ ! -d "$here/node_modules/puppeteer-core" ] || [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
exec node "$here/run.js" "${1:-$root/build-web}" "${@:2}"
