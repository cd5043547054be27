#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, and what the
# benchmarks (espeak-ng's own program), the formatting check (clang-format) and the
# screenshots (xvfb, icons, fonts) use; then the runtime of the neural voices: a Python venv
# with onnxruntime and numpy from PyPI (Debian packages no onnxruntime). Idempotent and quiet
# when everything is already there.
#
# The runtime goes to $VOCARTA_RUNTIME_DIR when set; else, run as root, to
# /opt/vocarta/runtime (readable by every user, as the test suite run as `nobody` needs);
# else to ${XDG_DATA_HOME:-~/.local/share}/vocarta/runtime. The program looks in the last
# two itself; VOCARTA_NEURAL_PYTHON names another interpreter.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6test6 libgl-dev
  libespeak-ng-dev espeak-ng-data espeak-ng
  libsndfile1-dev libpulse-dev pulseaudio libmpg123-dev
  libexttextcat-dev libexttextcat-data
  lame sox ffmpeg
  libtag1-dev nlohmann-json3-dev help2man bash-completion
  libgtest-dev libbenchmark-dev clang-format
  libxml2-dev libzip-dev
  python3-venv curl libcurl4-openssl-dev
  xvfb xauth adwaita-icon-theme fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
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
fi

# The neural voices' runtime. Pinned, so every machine runs the models the same way.
RUNTIME_PACKAGES=(onnxruntime==1.32.0 numpy)
if [ -n "${VOCARTA_RUNTIME_DIR:-}" ]; then
  runtime=$VOCARTA_RUNTIME_DIR
elif [ "$(id -u)" -eq 0 ]; then
  runtime=/opt/vocarta/runtime
else
  runtime=${XDG_DATA_HOME:-$HOME/.local/share}/vocarta/runtime
fi
# Debian's own Python (python3-venv): one on PATH may live where other users cannot read it
# (a pyenv under /root), and the venv's interpreter links to it.
base_python=/usr/bin/python3
[ -x "$base_python" ] || base_python=python3
if ! "$runtime/bin/python3" -c "import numpy, onnxruntime" >/dev/null 2>&1; then
  echo "Устанавливаю среду нейронных голосов в $runtime: ${RUNTIME_PACKAGES[*]}"
  if ! { "$base_python" -m venv "$runtime" &&
         "$runtime/bin/python3" -m pip install -q --disable-pip-version-check \
           "${RUNTIME_PACKAGES[@]}"; } >"${TMPDIR:-/tmp}/vocarta-runtime-install.log" 2>&1; then
    cat "${TMPDIR:-/tmp}/vocarta-runtime-install.log" >&2
    echo "Не удалось установить среду нейронных голосов в $runtime (нужен доступ к PyPI);" \
         "голоса eSpeak NG работают и без неё" >&2
    # Under CI its tests must run; elsewhere they skip, saying why.
    [ "${CI:-}" = true ] && exit 1
    exit 0
  fi
  chmod -R a+rX "$runtime"
fi
