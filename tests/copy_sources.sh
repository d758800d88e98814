#!/bin/sh
# Copies the sources as the build sees them into a folder:
#
#   copy_sources.sh SOURCE_DIR DEST
#
# In a git checkout, the files git tracks and the new ones it does not ignore
# (a tracked file deleted in the working tree is left out); elsewhere, every
# file but build/ and dist/.
set -eu
source_dir=$1
dest=$2
mkdir -p "$dest"
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard \
        | xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh | tar --null -T - -cf -) \
        | tar -xf - -C "$dest"
else
    tar -C "$source_dir" --exclude=./build --exclude=./dist -cf - . | tar -xf - -C "$dest"
fi
