#!/usr/bin/env bash
# Builds the Windows version with Debian's MinGW-w64 into build-win/ and
# packs build-win/Quillhop-<version>-windows-x86_64.zip: quillhop.exe (its
# libraries linked in) and Data/. Unzip anywhere and run quillhop.exe.
#
# GLFW and lodepng are built for Windows from Debian's own source packages,
# fetched through a source list kept inside build-win/deps (apt's state and
# cache there too, nothing of the system's touched) and built once: later
# runs reuse them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

out=build-win
deps=$PWD/$out/deps
prefix=$deps/prefix
mkdir -p "$deps"

fetch_sources() {
  local apt=$deps/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$apt/preferences.d"
  echo "deb-src http://deb.debian.org/debian bookworm main" >"$apt/sources.list"
  cat >"$apt/apt.conf" <<CONF
Dir::State "$apt";
Dir::State::Lists "$apt/lists";
Dir::State::status "/var/lib/dpkg/status";
Dir::Cache "$apt/cache";
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/sources.list.d";
Dir::Etc::Preferences "$apt/preferences";
Dir::Etc::PreferencesParts "$apt/preferences.d";
APT::Sandbox::User "root";
CONF
  export APT_CONFIG=$apt/apt.conf
  [ -n "$(ls "$apt/lists" 2>/dev/null | grep -v partial)" ] || apt-get update -qq
  mkdir -p "$deps/src"
  (cd "$deps/src" && for p in "$@"; do
     ls -d "$p"-*/ >/dev/null 2>&1 || apt-get source -qq "$p" >/dev/null
   done)
}

toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
if [ ! -f "$prefix/lib/libglfw3.a" ] || [ ! -f "$prefix/lib/liblodepng.a" ]; then
  fetch_sources glfw3 lodepng
  glfw_src=$(ls -d "$deps"/src/glfw3-*/ | head -1)
  cmake -S "$glfw_src" -B "$deps/glfw-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF >/dev/null
  cmake --build "$deps/glfw-build" -j"${JOBS:-2}" >/dev/null
  cmake --install "$deps/glfw-build" >/dev/null
  # lodepng is two files; its package's own build is for Linux.
  lode_src=$(ls -d "$deps"/src/lodepng-*/ | head -1)
  mkdir -p "$deps/lodepng-build" "$prefix/include"
  x86_64-w64-mingw32-g++-posix -O2 -c "$lode_src/lodepng.cpp" -o "$deps/lodepng-build/lodepng.o"
  x86_64-w64-mingw32-ar rcs "$prefix/lib/liblodepng.a" "$deps/lodepng-build/lodepng.o"
  cp "$lode_src/lodepng.h" "$prefix/include/"
fi

cmake_args=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQH_WIN_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine-run.sh")
if command -v ccache >/dev/null; then
  cmake_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
log=$(mktemp)
if ! cmake -S . -B "$out" "${cmake_args[@]}" >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
cmake --build "$out" --target quillhop_zip ${QH_WIN_TARGETS:-} -j"${JOBS:-2}"
ls -l "$out"/Quillhop-*-windows-x86_64.zip
