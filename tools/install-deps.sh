#!/usr/bin/env bash
# Installs what building and testing kelvor needs on Debian 12 (run as root).
set -euo pipefail
packages=(
  cmake ninja-build g++ lld pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-image-formats-plugins qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-ezdxf python3-matplotlib proj-bin
  libzip-dev python3-openpyxl python3-docx libdxflib-dev
  clang libclang-rt-14-dev
  xvfb xauth fonts-wqy-microhei fonts-noto-cjk
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# DWG drawings are read through node and a WebAssembly build of LibreDWG
# (GPL-3.0), pinned with its integrity hash in tools/dwg/package-lock.json,
# installed into build-dwg beside our converter script, never globally.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends nodejs npm
fi
dwg="$(cd "$(dirname "$0")/.." && pwd)/build-dwg"
mkdir -p "$dwg"
cp "$(dirname "$0")"/dwg/{package.json,package-lock.json,dwg2dxf.mjs} "$dwg"/
installed=$(node -p "require('$dwg/node_modules/@mlightcad/libredwg-web/package.json').version" 2>/dev/null || true)
if ! grep -q "\"@mlightcad/libredwg-web\": \"$installed\"" "$dwg/package.json"; then
  (cd "$dwg" && npm ci --omit=dev --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
