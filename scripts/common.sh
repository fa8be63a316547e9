# Shared by run.sh and test.sh: install what is missing, then configure and build.
set -euo pipefail

PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev qt6-svg-dev
          libftdi1-dev libgtest-dev libbenchmark-dev fonts-dejavu-core fonts-noto-cjk
          python3-pytest python3-venv mypy python3-setuptools python3-wheel qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
          umockdev libumockdev-dev gir1.2-umockdev-1.0 tcpdump)

install_missing_packages() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# configure FOLDER [CMAKE ARGUMENTS...]: configure a build folder.
configure() {
  local dir="$1"
  shift
  local launcher=()
  # ccache, when installed, shares compiled objects between work trees.
  if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
}

# build_all [FOLDER [CMAKE ARGUMENTS...]]: configure and build everything into
# FOLDER (default build/), then stage the data beside the programs.
build_all() {
  local dir=build
  if [ $# -gt 0 ]; then dir="$1"; shift; fi
  configure "$dir" "$@"
  cmake --build "$dir" -j"$(nproc)"
  stage_data "$dir"
}

# The program reads its data (language files, command file, demo) from the
# folder it starts in; copy data/ next to the built binaries.
stage_data() {
  local dir="${1:-build}"
  mkdir -p "$dir/bin"
  local item
  for item in data/*; do
    [ "$(basename "$item")" = udev ] && continue   # installed by hand, see README
    cp -r "$item" "$dir/bin/"
  done
}
