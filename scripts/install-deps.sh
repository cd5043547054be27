#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, and what the
# benchmarks (espeak-ng's own program), the formatting check (clang-format) and the
# screenshots (xvfb, icons, fonts) use. Idempotent and quiet when everything is already there.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6test6 libgl-dev
  libespeak-ng-dev espeak-ng-data espeak-ng
  libsndfile1-dev libpulse-dev pulseaudio libmpg123-dev
  lame sox ffmpeg
  libtag1-dev nlohmann-json3-dev help2man bash-completion
  libgtest-dev libbenchmark-dev clang-format
  libxml2-dev libzip-dev
  xvfb xauth adwaita-icon-theme fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "Нужны права администратора для установки пакетов: ${missing[*]}" >&2
    exit 1
  fi
fi

echo "Устанавливаю пакеты: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
