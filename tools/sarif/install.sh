#!/bin/sh
# Installs the SARIF validator the tests use (Microsoft's SARIF Multitool, at
# the version package-lock.json pins) into node_modules beside this file, when
# it is not there yet or the lock file changed since. Nothing is installed
# globally. Without npm, or without the registry, it says so and goes on: only
# the test of panelhost check's SARIF needs it, and that test names what is missing.
set -eu
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
installed=$here/node_modules/.package-lock.json
if [ -x "$here/node_modules/.bin/sarif-multitool" ] && [ -f "$installed" ] && \
    [ ! "$here/package-lock.json" -nt "$installed" ]; then
    exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
    echo "npm is not installed, so the SARIF validator is not: install Debian's npm, then run $0" >&2
    exit 0
fi
echo "Installing the SARIF validator into $here/node_modules"
(cd "$here" && npm ci --no-audit --no-fund --loglevel=error) ||
    echo "npm could not install the SARIF validator; the SARIF test needs it: run $0 again" >&2
