# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts beside it: defines what they share and does nothing
# else. Each script calls install_missing with the packages it needs, then
# build with the preset it builds.

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What the build, the tests and the program need, all from Debian 12; xwd
# (x11-apps) and netpbm turn the window into the pictures of the guide.
base_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libx11-dev libxi-dev
  libgtest-dev libgmock-dev googletest
  fonts-liberation2
  xvfb xauth xdotool x11-utils
  x11-apps netpbm
  clang-format
)

# The packages named that are not installed, one a line.
missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$package"
    fi
  done
}

# Installs the base packages and those named that are missing; quiet when
# there is nothing to do.
install_missing() {
  local missing
  mapfile -t missing < <(missing_packages "${base_packages[@]}" "$@")
  [ "${#missing[@]}" -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installation des paquets manquants : ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# The folder a preset builds in: build/ for the default one, build-NAME/
# for the others, as CMakePresets.json says.
binary_dir() {
  if [ "${1:-default}" = default ]; then
    echo "$root_dir/build"
  else
    echo "$root_dir/build-$1"
  fi
}

# Configures (the first time) and builds the preset given, default if none.
build() {
  local preset=${1:-default}
  cd "$root_dir"
  if [ ! -f "$(binary_dir "$preset")/build.ninja" ]; then
    cmake --preset "$preset" >/dev/null
  fi
  # Ninja prints its progress; keep only what goes wrong.
  local log status=0
  log=$(mktemp)
  cmake --build --preset "$preset" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || cat "$log" >&2
  rm -f "$log"
  return "$status"
}
