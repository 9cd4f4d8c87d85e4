#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the benchmarks need.
# Run as root on a fresh machine; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsndfile1-dev libmpg123-dev
  libcurl4-openssl-dev
  juce-modules-source-data
  python3 python3-numpy python3-scipy
  sox libsox-fmt-all lame flac
  openssl
  locales
  ardour
  lsp-plugins-lv2
  clang libclang-rt-dev
  dpf-source libosmesa6-dev libgl-dev librsvg2-dev libcairo2-dev libpng-dev fonts-roboto-unhinted
  xvfb libx11-dev libxtst-dev libgl1-mesa-dri libglx-mesa0
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
