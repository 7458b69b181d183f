#!/usr/bin/env bash
# Installs the Debian packages hv-arena builds against, only those that are missing.
# Idempotent: when everything is present it changes nothing and touches no network.
# As a non-root user it prints the exact command to run instead.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libbullet-dev          # physics
  librecast-dev          # navigation mesh, path queries, crowd agents
  libenet-dev            # UDP transport
  libmsgpack-cxx-dev     # wire encoding
  nlohmann-json3-dev     # settings asset, maps, stored settings
  libspdlog-dev libfmt-dev
  libcli11-dev           # command lines
  libsdl2-dev            # window, input, audio device
  libimgui-dev           # interface drawing in the client
  libepoxy-dev           # OpenGL function loading in the client
  libstb-dev             # PNG writing of the client's screenshots
  xvfb libgl1-mesa-dri xauth # client tests: a real X server and software OpenGL
  libsodium-dev          # password hashing, cluster tickets
  prometheus-cpp-dev     # server metrics (hv-server --metrics-port)
  libhiredis-dev         # shared room directory
  redis-server           # cluster tests
  googletest libgtest-dev libgmock-dev
  libbenchmark-dev
  clang libclang-rt-14-dev # fuzz targets (libFuzzer, sanitizer runtimes): make fuzz
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "hv-arena needs these Debian packages: ${missing[*]}" >&2
  echo "Run as root:  $cmd" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
