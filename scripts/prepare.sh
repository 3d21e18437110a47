# Sourced by scripts/run and scripts/test: installs the Debian packages that
# are missing, then configures and builds. Quiet when there is nothing to do.

set -euo pipefail

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What the build, the tests and the program need, all from Debian 12.
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libx11-dev libxi-dev
  libgtest-dev libgmock-dev googletest
  fonts-liberation2
  xvfb xauth xdotool x11-utils
)

missing_packages() {
  local package
  for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$package"
    fi
  done
}

install_missing() {
  local missing
  mapfile -t missing < <(missing_packages)
  [ "${#missing[@]}" -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installation des paquets manquants : ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

build() {
  cd "$root_dir"
  if [ ! -f build/build.ninja ]; then
    cmake --preset default >/dev/null
  fi
  # Ninja prints its progress; keep only what goes wrong.
  local log
  log=$(mktemp)
  if ! cmake --build --preset default >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

install_missing
build
