#!/usr/bin/env bash
# Builds the .deb in its own build folder (default build-deb) with Debian's
# build flags (hardening included) and checks it: the file list (dpkg-deb
# -c) holds what the desktop expects, the desktop entry validates, the
# AppStream metadata validates without a single issue at the pedantic
# level, and lintian (pedantic, informational tags shown) finds no errors,
# no warnings and no hardening tags.
#   scripts/package.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
B=${1:-build-deb}

# Packaging tools, only those missing (not needed to build or test).
TOOLS=(dpkg-dev fakeroot lintian desktop-file-utils appstream file gzip)
missing=()
for p in "${TOOLS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
scripts/deps.sh

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Debian's flags with every hardening feature: fortified functions and
# format checks, the strong stack protector, read-only relocations bound at
# start (relro, bindnow). CMake reads no CPPFLAGS, so they go in with the
# compiler flags; passed on the command line, they also replace whatever an
# earlier configure of the folder cached.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags="$cppflags $(dpkg-buildflags --get CFLAGS)"
cxxflags="$cppflags $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
# Only the game and its desktop files are built: the install step must not
# drag in the tests and benchmarks.
cmake -S . -B "$B" -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DQH_INSTALL_BINDIR=games \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  "${launcher[@]}" >/dev/null
cmake --build "$B" -j2 --target quillhop desktop_files
rm -f "$B"/quillhop_*.deb
(cd "$B" && cpack -G DEB >/dev/null)
deb=$(ls "$B"/quillhop_*.deb)
echo "Built $deb"
dpkg-deb -I "$deb" | grep -E "^ (Package|Version|Section|Depends):"

list=$(dpkg-deb -c "$deb" | awk '{print $6}')
fail=0
for want in ./usr/games/quillhop ./usr/share/quillhop/Data/11/gfx.png ./usr/share/applications/quillhop.desktop \
            ./usr/share/icons/hicolor/48x48/apps/quillhop.png ./usr/share/icons/hicolor/256x256/apps/quillhop.png \
            ./usr/share/metainfo/org.quillhop.quillhop.metainfo.xml ./usr/share/man/man6/quillhop.6.gz \
            ./usr/share/doc/quillhop/copyright; do
  grep -qx "$want" <<<"$list" || { echo "missing from the package: $want" >&2; fail=1; }
done
desktop-file-validate desktop/quillhop.desktop || fail=1
# appstreamcli's exit status ignores pedantic issues: any issue line fails.
meta=$(appstreamcli validate --pedantic --no-net desktop/org.quillhop.quillhop.metainfo.xml 2>&1) || fail=1
if grep -qE '^[EWIP]: ' <<<"$meta"; then
  echo "$meta"
  echo "AppStream metadata has issues at the pedantic level" >&2
  fail=1
fi
# Errors and warnings fail the build, and so does any hardening tag;
# informational and pedantic tags are printed (the README's install section
# lists the known ones).
tags=$(lintian --pedantic --display-info --tag-display-limit 0 --fail-on error,warning "$deb") || fail=1
[ -n "$tags" ] && echo "$tags"
if grep -q "hardening-" <<<"$tags"; then
  echo "lintian found the binary built without some hardening" >&2
  fail=1
fi
[ $fail -eq 0 ] && echo "Package checks passed"
exit $fail
