#!/usr/bin/env bash
# Installs what the project builds and tests with (Debian 12, as root). Safe to run again.
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev ccache clang libclang-rt-14-dev
  libcups2-dev libcurl4-openssl-dev qt6-base-dev fonts-wqy-zenhei
  libtiff-dev libpng-dev libjpeg-dev tcl
  libfontconfig-dev libfreetype-dev fonts-liberation2
  ghostscript poppler-utils cups-daemon cups-client xvfb x11-utils xdotool openbox locales libpolyclipping-dev libdxflib-dev
  libsqlite3-dev libpq-dev libsodium-dev libxerces-c-dev postgresql python3-ezdxf
  libavformat-dev libavcodec-dev libminizip-dev qt6-svg-dev imagemagick
  libegl-dev libgl-dev libglu1-mesa-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0 libqt6opengl6-dev
  qt6-translations-l10n)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# A region that writes numbers with a decimal comma, for the start-up test
# that numbers keep their point.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
fi
# Locales for the locale reminder's tests: Simplified Chinese in UTF-8 and
# GB2312, and English.
for l in zh_CN.UTF-8:zh_CN:UTF-8 zh_CN.GB2312:zh_CN:GB2312 en_US.UTF-8:en_US:UTF-8 en_US.ISO-8859-1:en_US:ISO-8859-1; do
  IFS=: read -r name input charmap <<<"$l"
  norm=$(echo "$name" | sed 's/UTF-8/utf8/;s/ISO-8859-1/iso88591/;s/GB2312/gb2312/')
  if ! locale -a 2>/dev/null | grep -qi "^${norm}\$"; then
    localedef -i "$input" -f "$charmap" "$name" || true
  fi
done
