#!/usr/bin/env bash
# Web build against desktop build, side by side (see bench/web/bench.js):
# builds both, starts Xvfb for the desktop game, prints the figures.
#   bench/web_vs_desktop.sh [seconds per scene]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quillhop -j"${JOBS:-2}" >/dev/null
scripts/web.sh >/dev/null
if [ ! -d tests/web/node_modules/puppeteer-core ]; then
  (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
source scripts/xvfb.sh
qh_start_xvfb
node bench/web/bench.js build/game/quillhop build-web "${1:-6}"
