#!/bin/sh
# Installs the build into a prefix of its own and checks what a desktop needs
# of it: the executable, whose libraries all resolve; a desktop entry named
# after the application id that desktop-file-validate accepts, naming the
# program, its icon and how to start it; the icon, as a scalable SVG in the
# hicolor theme.
# Usage: install-test.sh BUILD-FOLDER APPLICATION-ID
set -eu
build=$1
id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() {
    echo "install test: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; rm -f "$prefix.log"; fail "cmake --install failed"; }
rm -f "$prefix.log"

program="$prefix/bin/mirevale"
[ -x "$program" ] || fail "no executable at bin/mirevale"
! ldd "$program" | grep "not found" || fail "libraries of the installed program are missing"

entry="$prefix/share/applications/$id.desktop"
[ -f "$entry" ] || fail "no desktop entry $id.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
for line in "Type=Application" "Name=Mirevale" "Exec=mirevale" "Icon=$id"; do
    grep -qx "$line" "$entry" || fail "the entry lacks $line"
done

icon="$prefix/share/icons/hicolor/scalable/apps/$id.svg"
[ -s "$icon" ] || fail "no icon $id.svg"
head -c 200 "$icon" | grep -q "<svg" || fail "the icon is no SVG"

# Only these, nothing the tests or benchmarks build.
found=$(cd "$prefix" && find . -type f | sort)
expected=$(printf '%s\n' "./bin/mirevale" "./share/applications/$id.desktop" \
    "./share/icons/hicolor/scalable/apps/$id.svg")
[ "$found" = "$expected" ] || fail "installed: $found"
echo "installed and valid: bin/mirevale, $id.desktop, $id.svg"
