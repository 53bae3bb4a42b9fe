#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need, only those that are missing.
set -euo pipefail
pkgs=(build-essential cmake pkg-config git
      libgtest-dev libgmock-dev libbenchmark-dev
      libyaml-cpp-dev libfmt-dev libsqlite3-dev libssl-dev libtinyxml2-dev
      libmcrypt-dev
      libcurl4-openssl-dev libcpp-httplib-dev nlohmann-json3-dev  # HTTP, the reference server (server/)
      liblitehtml-dev libgumbo-dev  # the web view's page layout (backends/litehtml/)
      libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
      libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libicu-dev libpng-dev librsvg2-dev libxml2-dev librsvg2-bin time fonts-noto-cjk fonts-noto-color-emoji
      xvfb xauth xdotool libx11-dev clang-format
      clang-16 libclang-rt-16-dev llvm  # the fuzz build (scripts/fuzz.sh): libFuzzer, llvm-symbolizer
      ffmpeg)  # the encoder scripts/make-clips.sh runs; the game decodes with the libraries above
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
