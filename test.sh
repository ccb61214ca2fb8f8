#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds and runs every test, the README's second command, after setting up
# what the tests need beyond CMake and a compiler. The configure lists what
# it did not find, with the Debian package of each, in
# build/release/prerequisites.txt (cmake/prerequisites.cmake). On Debian and
# Ubuntu this installs those packages, as root or through sudo where sudo
# asks no password, and configures again; otherwise it stops before building
# and says what to install. With --setup it stops after the set-up: .ci/run
# builds and tests beside its other checks.
set -eu
cd "$(dirname "$0")"
list=build/release/prerequisites.txt

# Prints field $1 of each prerequisite that configure did not find: 2 the
# Debian package, 3 the name.
missing() {
  awk -F '\t' -v field="$1" '$1 == "missing" { print $field }' "$list"
}

# Prints what is missing, with how CMake finds each and its Debian package.
show_missing() {
  awk -F '\t' '$1 == "missing" {
    print "  " $3 ", for " $5 " (" $4 ($2 == "" ? "" : "; Debian: " $2) ")"
  }' "$list"
}

# Succeeds on Debian, Ubuntu and the systems built on them.
debian_like() {
  command -v apt-get >/dev/null 2>&1 && [ -r /etc/os-release ] &&
    # shellcheck source=/dev/null
    (. /etc/os-release && case " ${ID:-} ${ID_LIKE:-} " in
      *" debian "* | *" ubuntu "*) ;;
      *) exit 1 ;;
    esac)
}

cmake --preset release
if [ -n "$(missing 3)" ]; then
  echo "The tests need what this machine lacks:"
  show_missing
  packages=$(missing 2 | sort -u | xargs)
  if ! debian_like || missing 2 | grep -q '^$'; then
    echo "Install them where CMake looks, as shown, then run $0 again."
    exit 1
  fi
  if [ "$(id -u)" -eq 0 ]; then
    as_root=""
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root="sudo -n"
  else
    echo "Run this as root, then $0 again:"
    echo "  apt-get install $packages"
    exit 1
  fi
  echo "Installing them: apt-get install $packages"
  $as_root apt-get update -qq
  # shellcheck disable=SC2086 # a word a package
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $packages >/dev/null
  cmake --preset release
  if [ -n "$(missing 3)" ]; then
    echo "Still missing after the install:"
    show_missing
    exit 1
  fi
fi
if [ "${1:-}" = --setup ]; then
  exit 0
fi
cmake --build --preset release
exec ctest --preset release
