#!/usr/bin/env bash
# Builds the .deb in its own build folder (default build-deb) and checks it:
# the file list (dpkg-deb -c) holds what the desktop expects, the desktop
# entry and the AppStream metadata validate, and lintian finds no errors.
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
# Only the game and its desktop files are built: the install step must not
# drag in the tests and benchmarks.
cmake -S . -B "$B" -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DQH_INSTALL_BINDIR=games "${launcher[@]}" >/dev/null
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
            ./usr/share/metainfo/org.quillhop.Quillhop.metainfo.xml ./usr/share/man/man6/quillhop.6.gz \
            ./usr/share/doc/quillhop/copyright; do
  grep -qx "$want" <<<"$list" || { echo "missing from the package: $want" >&2; fail=1; }
done
desktop-file-validate desktop/quillhop.desktop || fail=1
appstreamcli validate --no-net desktop/org.quillhop.Quillhop.metainfo.xml >/dev/null || fail=1
# Errors fail the build; warnings are printed (the known ones are listed in
# the README's install section).
lintian --fail-on error --tag-display-limit 0 "$deb" || fail=1
[ $fail -eq 0 ] && echo "Package checks passed"
exit $fail
