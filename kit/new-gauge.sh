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
# A file name, a panel.cfg word and a C string at once: ASCII only, whatever
# the locale (where a range like A-Z may take in letters such as è).
if ! printf '%s' "$name" | LC_ALL=C grep -Eqx '[ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz][ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_]{0,31}'; then
    if printf '%s' "$name" | LC_ALL=C grep -q '[^ -~]'; then
        echo "new-gauge: NAME must be ASCII letters, digits or _ only (A to Z, a to z, 0 to 9), not \"$name\", which holds a letter outside ASCII" >&2
    else
        echo "new-gauge: NAME must be an ASCII letter (A to Z, a to z) then up to 31 ASCII letters, digits or _, not \"$name\"" >&2
    fi
    exit 2
fi
# NAME is also a CMake target of the new build, beside the kit's own.
case "$name" in all|clean|help|install|test|package|gauge_frame|gauge_module_options|gauge_tools|\
make_face_bitmap|make_trim_face|make_gear_panel|make_gear_warning)
    echo "new-gauge: \"$name\" is the name of a target of the build; choose another NAME" >&2
    exit 2
esac

kit=$(cd "$(dirname "$0")/.." && pwd)
same_name() { [ "$(printf '%s' "$1" | tr 'A-Z' 'a-z')" = "$(printf '%s' "$2" | tr 'A-Z' 'a-z')" ]; }
# The modules this repository ships (a folder with a .def file) and the gauges
# they hold: a panel names a module by its file name, which Windows reads in
# any case, and an expectation names a gauge, so NAME must be neither.
for def in "$kit"/*/*.def; do
    [ -f "$def" ] || continue
    module=$(basename "$def" .def)
    # A folder without the gauges' records (cmake/'s) ships no module.
    gauges=$(LC_ALL=C sed -n 's/.*frameGaugeDescriptor("\([A-Za-z0-9_]*\)".*/\1/p' "$(dirname "$def")"/*.cpp 2>/dev/null || true)
    [ -n "$gauges" ] || continue
    for shipped in $module $gauges; do
        if same_name "$name" "$shipped"; then
            if [ "$shipped" = "$module" ]; then what="the module $module.gau"; else what="a gauge of $module.gau"; fi
            echo "new-gauge: \"$name\" is the name of $what, which this repository ships; a panel or a scenario could not tell them apart: choose another NAME" >&2
            exit 2
        fi
    done
done

# The gauges made beside DIR, and one DIR may hold already: each Makefile new-gauge wrote names its gauge.
gauge_of() { LC_ALL=C sed -n 's/^NAME := \([A-Za-z0-9_]*\)$/\1/p' "$1/Makefile" 2>/dev/null | head -n 1; }
if [ -d "$dir" ] && [ -n "$(gauge_of "$dir")" ]; then
    echo "new-gauge: $dir already holds the gauge $(gauge_of "$dir"); choose an empty or new folder; nothing was written" >&2
    exit 2
fi
for sibling in "$(dirname "$dir")"/*/; do
    sibling=${sibling%/}
    [ -d "$sibling" ] || continue
    existing=$(gauge_of "$sibling")
    if [ -n "$existing" ] && same_name "$name" "$existing"; then
        echo "new-gauge: the gauge $existing is already in $sibling, beside $dir; two gauges of one name could not be told apart: choose another NAME" >&2
        exit 2
    fi
done

# The characters the shell (inside double quotes), make and CMake keep for
# themselves; any other may stand in either path.
unusable_path() {
    case "$1" in *[\"\$\`\\\;]*) return 0 ;; esac
    [ "$(printf '%s' "$1" | wc -l)" -gt 0 ]
}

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
for file in "$template"/* "$template"/.gitignore; do
    target="$dir/$(basename "$file")"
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
  make approve    # rewrites its failed expectations to what the gauge showed
  make live       # shows it in a window that reloads it at each make
$dir/README.md says what each file holds and what to change first.
DONE
