#!/bin/sh
# Installs the Debian packages the build and the tests need, when any is missing:
# g++ builds the generators of tools/ for this machine, the mingw-w64 compiler the modules;
# Ninja runs the build (Make when it is missing).
# As root it installs them; otherwise it prints the line to run and stops.
set -eu

packages="cmake make ninja-build g++
g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
googletest python3 unzip
wine wine32:i386
clang libclang-rt-14-dev
libstb-dev fonts-liberation
xvfb xdotool imagemagick
chromium nodejs
python3-junitparser"

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

needs_i386=""
case "$missing" in *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=yes ;; esac

if [ "$(id -u)" != 0 ]; then
    echo "Missing packages:$missing" >&2
    echo "Install them as root with:" >&2
    [ -n "$needs_i386" ] && printf '  dpkg --add-architecture i386 && ' >&2 || printf '  ' >&2
    echo "apt-get update && apt-get install -y --no-install-recommends$missing" >&2
    exit 1
fi

echo "Installing:$missing"
[ -n "$needs_i386" ] && dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing
