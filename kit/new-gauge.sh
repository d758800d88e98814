#!/bin/sh
# Makes a gauge of one's own from kit/template:  new-gauge.sh NAME DIR
#
# NAME becomes the module's file name (NAME.gau) and the gauge's name; DIR is
# made and must not hold anything yet. The folder builds outside this
# repository and finds the kit through the path written into its Makefile.
set -eu

name=${1:-}
dir=${2:-}
if [ -z "$name" ] || [ -z "$dir" ]; then
    echo "usage: make new-gauge NAME=Name DIR=path" >&2
    exit 2
fi
# A file name, a panel.cfg word and a C string at once.
if ! printf '%s' "$name" | grep -Eqx '[A-Za-z][A-Za-z0-9_]{0,31}'; then
    echo "new-gauge: NAME must be a letter then up to 31 letters, digits or _, not \"$name\"" >&2
    exit 2
fi
# NAME is also a CMake target of the new build, beside the kit's own.
case "$name" in all|clean|help|install|test|package|gauge_frame|gauge_module_options|face_bitmap|make_face_bitmap)
    echo "new-gauge: \"$name\" is the name of a target of the build; choose another NAME" >&2
    exit 2
esac
if [ -e "$dir" ] && [ -n "$(ls -A "$dir" 2>/dev/null || echo not-a-folder)" ]; then
    echo "new-gauge: $dir already exists and is not an empty folder; nothing was written" >&2
    exit 2
fi

kit=$(cd "$(dirname "$0")/.." && pwd)
case "$kit" in *[!A-Za-z0-9_./+,=@:-]*)
    echo "new-gauge: the kit's path \"$kit\" holds characters make cannot take; move the repository" >&2
    exit 2
esac

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
template="$kit/kit/template"
for file in "$template"/* "$template"/.gitignore; do
    sed -e "s|@NAME@|$name|g" -e "s|@GAUGE_KIT_DIR@|$kit|g" "$file" >"$dir/$(basename "$file")"
done

cat <<DONE
Made the gauge $name in $dir.
  cd $dir
  make            # builds dist/$name.gau
  make check      # runs panelhost check on it
  make preview    # draws it into build/preview.png
  make live       # shows it in a window that reloads it at each make
$dir/README.md says what each file holds and what to change first.
DONE
