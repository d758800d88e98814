#!/bin/sh
# Installs the Debian packages the build and the tests need, when any is missing
# (scripts/install-deps.sh [--tests]):
# g++ builds the generators of tools/ for this machine, the mingw-w64 compiler the modules;
# Ninja runs the build (Make when it is missing).
# As root it installs them, one line a step, with what apt-get prints kept in a log
# (INSTALL_DEPS_LOG, or a new file in $TMPDIR or /tmp); a step that fails shows the
# log's last lines. Otherwise it prints the line to run and stops.
set -eu

packages="cmake make ninja-build g++
g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
googletest python3 unzip
wine wine32:i386
clang libclang-rt-14-dev
libstb-dev fonts-liberation
xvfb xdotool imagemagick
chromium nodejs
python3-junitparser python3-yaml"

missing=""
count=0
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || { missing="$missing $package"; count=$((count + 1)); }
done
# npm comes with some builds of nodejs; Debian's is a package of its own.
command -v npm >/dev/null 2>&1 || { missing="$missing npm"; count=$((count + 1)); }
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

if [ -n "${INSTALL_DEPS_LOG:-}" ]; then
    log=$INSTALL_DEPS_LOG
    : >"$log"
else
    log=$(mktemp "${TMPDIR:-/tmp}/install-deps.XXXXXX.log")
fi
[ "$count" = 1 ] && what="1 package" || what="$count packages"
echo "install-deps: installing $what:$missing (log: $log)"

# step WORDS -- COMMAND...: runs COMMAND with its output in the log; one line
# when it is done, the log's tail and its exit code when it fails.
step() {
    words=$1
    shift
    printf 'install-deps: %s ... ' "$words"
    echo "== $words: $*" >>"$log"
    if "$@" >>"$log" 2>&1; then
        echo "done"
        return 0
    else
        status=$?
    fi
    echo "failed (exit $status)"
    echo "install-deps: the last lines of $log:" >&2
    tail -n 20 "$log" | sed 's/^/  /' >&2
    exit "$status"
}

export DEBIAN_FRONTEND=noninteractive
[ -n "$needs_i386" ] && step "adding the i386 architecture" dpkg --add-architecture i386
step "reading the package lists (apt-get update)" apt-get update -q
# shellcheck disable=SC2086
step "installing $what (apt-get install)" apt-get install -y -q --no-install-recommends $missing
echo "install-deps: $what installed"
"$sarif_validator"
