#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing.
# Quiet when everything is already there.
set -euo pipefail

PACKAGES=(
  # build
  cmake make g++ pkg-config
  # framework
  libglfw3-dev libgl-dev libopenal-dev liblodepng-dev libstb-dev
  # asset generator
  libvorbis-dev libogg-dev
  # tests
  googletest libgtest-dev xvfb xauth x11-utils xdotool libxtst-dev libx11-dev x11-apps imagemagick python3
  # score service: gunicorn, the database drivers and servers, nginx in
  # front (its tests make a self-signed certificate with openssl)
  gunicorn python3-gunicorn python3-gevent python3-prometheus-client postgresql python3-psycopg2
  nginx openssl systemd python3-venv python3-pip python3-setuptools
  # fuzzing (libFuzzer ships with clang)
  clang libclang-rt-14-dev
  # the browser build (scripts/web.sh), its test and benchmark; nodejs
  # brings npm for the test's driver
  emscripten chromium nodejs
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then SUDO=sudo; else
    echo "Please install as root: apt-get install ${missing[*]}" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
