#!/bin/sh
# Installs the Debian packages the build and the tests need, when any is missing
# (scripts/install-deps.sh [--tests]):
# g++ builds the generators of tools/ for this machine, the mingw-w64 compiler the modules.
# As root it installs them; otherwise it prints the line to run and stops.
set -eu

packages="cmake make g++
g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
googletest python3 unzip
wine wine32:i386
clang libclang-rt-14-dev
libstb-dev fonts-liberation
xvfb xdotool imagemagick
chromium nodejs
python3-junitparser python3-yaml"

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing="$missing $package"
done
# npm comes with some builds of nodejs; Debian's is a package of its own.
command -v npm >/dev/null 2>&1 || missing="$missing npm"
# With --tests, then the tests' SARIF validator too, an npm package pinned in
# tools/sarif (make build asks for it; a gauge's build does not).
sarif_validator=true
[ "${1:-}" = --tests ] && sarif_validator=$(dirname "$0")/../tools/sarif/install.sh
[ -z "$missing" ] && exec "$sarif_validator"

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
"$sarif_validator"
