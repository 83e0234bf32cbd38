#!/usr/bin/env bash
# Shows the search panel on an X server of its own (a desktop world's Xvfb) and
# saves a screenshot of that screen to the given PNG file, for a reviewer.
#   screenshot-search-panel.sh OUTPUT.png [SCENE] [--dark]
#   screenshot-search-panel.sh --all DIRECTORY
# Scenes: repositories (the default: a pinned, a hovered and a selected row),
# merge-requests (the three sections), no-results, no-accounts, empty (the
# panel before its content is installed), help (the keyboard help popover),
# errors (the error popover of three failed accounts), unreadable-entries (the
# popover for stored entries that are not accounts), keyring-refused (the
# popover when the keyring was not unlocked), hostile-names (names with line
# breaks, NUL, an override and 100 KB), hostile-errors (the error popover for a
# user name of a megabyte and a long answer). --dark draws it with a dark
# palette. --all saves each scene as DIRECTORY/light/SCENE.png and
# DIRECTORY/dark/SCENE.png.
set -euo pipefail
usage() {
    echo "usage: $0 OUTPUT.png [SCENE] [--dark] | $0 --all DIRECTORY" >&2
    exit 2
}
[ $# -ge 1 ] && [ $# -le 3 ] || usage
shots=()
if [ "$1" = --all ]; then
    [ $# -eq 2 ] || usage
    dir=$(realpath -m "$2")
    mkdir -p "$dir/light" "$dir/dark"
    for scene in repositories merge-requests no-results no-accounts empty help errors \
        unreadable-entries keyring-refused hostile-names hostile-errors; do
        shots+=("$dir/light/$scene.png" "$scene" "" "$dir/dark/$scene.png" "$scene" --dark)
    done
else
    out=$(realpath -m "$1")
    shift
    scene=repositories
    palette=""
    for argument in "$@"; do
        case "$argument" in
            --dark) palette=--dark ;;
            -*) usage ;;
            *) scene=$argument ;;
        esac
    done
    shots=("$out" "$scene" "$palette")
fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target search_panel_screenshot
set -- "${shots[@]}"
while [ $# -gt 0 ]; do
    bash Mirevale/testing/world/desktop-world.sh --xvfb -- \
        build/Mirevale/app/tests/search_panel_screenshot "$1" "$2" ${3:+"$3"}
    shift 3
done
