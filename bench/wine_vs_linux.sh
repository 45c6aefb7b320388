#!/usr/bin/env bash
# The Windows build under wine against the Linux build, side by side at
# 800 x 600 (bench/wine_vs_linux.py): builds both, starts Xvfb, prints the
# figures with the load average.
#   bench/wine_vs_linux.sh [seconds per build]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quillhop -j"${JOBS:-2}" >/dev/null
scripts/windows.sh >/dev/null
source scripts/xvfb.sh
qh_start_xvfb
trap qh_stop_xvfb EXIT
python3 bench/wine_vs_linux.py build/game/quillhop build-win/Quillhop-*-windows-x86_64.zip scripts/wine-run.sh "${1:-10}"
