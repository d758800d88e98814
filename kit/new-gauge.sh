#!/bin/sh
# Makes a gauge of one's own from kit/template:  new-gauge.sh NAME DIR
#
# NAME becomes the module's file name (NAME.gau) and the gauge's name; DIR is
# made and must not hold anything yet. The folder builds outside this
# repository and finds the kit through the path written into its Makefile.
# Either folder may be anywhere: their paths may hold blanks and letters of
# any language.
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
case "$name" in all|clean|help|install|test|package|gauge_frame|gauge_module_options|gauge_tools|\
make_face_bitmap|make_trim_face|make_gear_panel|make_gear_warning)
    echo "new-gauge: \"$name\" is the name of a target of the build; choose another NAME" >&2
    exit 2
esac

# The characters the shell (inside double quotes), make and CMake keep for
# themselves; any other may stand in either path.
unusable_path() {
    case "$1" in *[\"\$\`\\\;]*) return 0 ;; esac
    [ "$(printf '%s' "$1" | wc -l)" -gt 0 ]
}

kit=$(cd "$(dirname "$0")/.." && pwd)
if unusable_path "$kit"; then
    echo "new-gauge: the kit's path \"$kit\" holds one of \" \$ \` \\ ; or a line break, which the build cannot take; move the repository" >&2
    exit 2
fi
if unusable_path "$dir"; then
    echo "new-gauge: DIR \"$dir\" holds one of \" \$ \` \\ ; or a line break, which the build cannot take; choose another folder" >&2
    exit 2
fi
if [ -e "$dir" ] && [ -n "$(ls -A "$dir" 2>/dev/null || echo not-a-folder)" ]; then
    echo "new-gauge: $dir already exists and is not an empty folder; nothing was written" >&2
    exit 2
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
template="$kit/kit/template"
# The kit's path as the replacement of a sed command, and in the Makefile as
# the value of a make variable (where # would start a comment).
as_replacement() { printf '%s' "$1" | sed -e 's/[\\&|]/\\&/g'; }
kit_text=$(as_replacement "$kit")
kit_make=$(as_replacement "$(printf '%s' "$kit" | sed -e 's/#/\\#/g')")
# The CI files go where their forges look for them.
for file in "$template"/* "$template"/.gitignore "$template"/.gitlab-ci.yml "$template"/.github/workflows/check.yml; do
    target="$dir/${file#"$template"/}"
    mkdir -p "$(dirname "$target")"
    case "$file" in */Makefile) kit_value=$kit_make ;; *) kit_value=$kit_text ;; esac
    sed -e "s|@NAME@|$name|g" -e "s|@GAUGE_KIT_DIR@|$kit_value|g" "$file" >"$target"
done

cat <<DONE
Made the gauge $name in $dir.
  cd "$dir"
  make            # builds dist/$name.gau
  make check      # runs panelhost check on the modules in dist/
  make preview    # draws it into build/preview.png
  make run        # runs scenario.txt and writes its report
  make live       # shows it in a window that reloads it at each make
$dir/README.md says what each file holds and what to change first.
DONE
