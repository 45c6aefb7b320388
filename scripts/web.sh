#!/usr/bin/env bash
# Builds the browser version into build-web/: index.html, index.js,
# index.wasm and index.data (the game's Data). Installs Debian's emscripten
# first when it is missing. Serve the folder from any static web host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

# emcc's JavaScript tools need Debian's node modules (acorn among them).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Debian's emscripten ships its system libraries prebuilt in a read-only
# (frozen) cache; nothing is built into it.
cmake_args=(-DCMAKE_BUILD_TYPE=Release)
if command -v ccache >/dev/null; then
  cmake_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
log=$(mktemp)
if ! emcmake cmake -S . -B build-web "${cmake_args[@]}" >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
cmake --build build-web --target quillhop net_probe -j"${JOBS:-2}"
ls -l build-web/index.html build-web/index.js build-web/index.wasm build-web/index.data
