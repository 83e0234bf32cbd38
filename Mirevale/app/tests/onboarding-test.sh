#!/bin/sh
# The first-run onboarding with the real program: a throw-away home, a private
# session bus with an unlocked keyring daemon, an X server of its own (Xvfb),
# and xdotool for the mouse and the keys. Screenshots of both steps go to
# SCREENSHOT_DIR when it is set.
# Usage: onboarding-test.sh <mirevale program> <window_snapshot program>
# (the script calls itself again on the private bus, then on the display)
set -eu

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the command until it succeeds, for at most 30 s.
wait_until() {
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || return 1
        sleep 0.1
    done
}

if [ "${1:-}" = "--on-display" ]; then
    program="$2"
    snapshot="$3"
    shots="${SCREENSHOT_DIR:-$TEST_TMP}"
    app=""

    settings() { cat "$XDG_CONFIG_HOME/app.mirevale.Mirevale.conf" 2>/dev/null || true; }
    agreed() { settings | grep -qx 'hasAgreedWithEULA=true'; }
    # The shortcut recorded below, as the settings file keeps it.
    shortcut_stored() { settings | grep -q 'carbonKeyCode.*49.*carbonModifiers.*4608'; }
    # The shown window of that title. xdotool gives up when a window goes
    # away while it walks the window tree, as happens while a program starts:
    # then it asks again.
    visible_window() {
        attempts=0
        while [ "$attempts" -lt 20 ]; do
            attempts=$((attempts + 1))
            found=$(xdotool search --onlyvisible --name "^$1\$" 2>"$TEST_TMP/xdotool.err") || true
            grep -q "X Error" "$TEST_TMP/xdotool.err" || break
        done
        echo "$found" | head -n 1
    }
    shown() { [ -n "$(visible_window "$1")" ]; }
    hidden() { [ -z "$(visible_window "$1")" ]; }
    running() { kill -0 "$app" 2>/dev/null; }
    # How many colours the window shows: one for a window without content.
    colours() { "$snapshot" "$@" | sed -n 's/.* colours \([0-9]*\) .*/\1/p'; }
    # Its commonest colour: black until it has drawn.
    commonest() { "$snapshot" "$@" | sed -n 's/.* commonest \([0-9a-f]*\)$/\1/p'; }
    painted() { [ "$(commonest "$1")" != 000000 ]; }
    # Saves a screenshot of the window once it has drawn its views.
    drawn() { [ "$(colours "$@")" -gt 50 ]; }
    screenshot() { wait_until drawn "$@" || fail "window $1 shows nothing"; }

    start_app() {
        rm -f "$TEST_TMP/app.log"
        "$program" >"$TEST_TMP/app.log" 2>&1 &
        app=$!
    }
    stop_app() {
        if running; then
            kill "$app"
            wait "$app" 2>/dev/null || true
        fi
        app=""
    }
    trap 'stop_app' EXIT

    # Each case starts from nothing stored.
    fresh_home() {
        rm -rf "$XDG_CONFIG_HOME"
        mkdir -p "$XDG_CONFIG_HOME"
    }

    onboarding_window() {
        wait_until shown "Welcome to Mirevale!" || fail "no onboarding window"
        window=$(visible_window "Welcome to Mirevale!")
        [ -n "$window" ] || fail "the onboarding window went away"
        eval "$(xdotool getwindowgeometry --shell "$window")"
        [ "$WIDTH" -eq 468 ] && [ "$HEIGHT" -eq 220 ] || fail "the window is ${WIDTH}x$HEIGHT"
        xdotool windowfocus --sync "$window"
    }
    # The footer's buttons sit at the bottom corners, inside the margins.
    click_left_button() { xdotool mousemove --window "$window" 40 $((HEIGHT - 27)) click 1; }
    click_right_button() { xdotool mousemove --window "$window" $((WIDTH - 45)) $((HEIGHT - 27)) click 1; }

    # Presses the shortcut until the panel shows: a program just started may
    # not hold the hot key yet.
    show_panel() {
        presses=0
        while hidden "Search"; do
            presses=$((presses + 1))
            [ "$presses" -le 10 ] || return 1
            xdotool key ctrl+shift+space
            tries=0
            while hidden "Search" && [ "$tries" -lt 30 ]; do
                tries=$((tries + 1))
                sleep 0.1
            done
        done
    }
    # Shows the panel with the shortcut and tells whether its first drawn
    # frame shows content ("content") or only its background ("empty").
    panel_content() {
        show_panel || fail "the shortcut did not show the panel"
        panel=$(visible_window "Search")
        [ -n "$panel" ] || fail "the panel went away"
        wait_until painted "$panel" || fail "the panel did not draw"
        count=$(colours "$panel" "$1")
        xdotool key ctrl+shift+space
        wait_until hidden "Search" || fail "the shortcut did not hide the panel"
        if [ "$count" -gt 50 ]; then echo content; else echo empty; fi
    }

    echo "case: first start, accept, record a shortcut, done"
    fresh_home
    start_app
    onboarding_window
    screenshot "$window" "$shots/onboarding-licence.png"
    ! agreed || fail "agreed before accepting"
    click_right_button
    wait_until agreed || fail "accepting did not store the agreement"
    shown "Welcome to Mirevale!" || fail "the shortcut step is not shown"
    sleep 0.5 # the step's first frame
    screenshot "$window" "$shots/onboarding-shortcut.png"
    # The recorder has the focus: Space records, then the combination.
    xdotool key space ctrl+shift+space
    wait_until shortcut_stored || fail "the shortcut was not recorded: $(settings)"
    sleep 0.5 # the recorder's next frame
    screenshot "$window" "$shots/onboarding-shortcut-recorded.png"
    # Until onboarding hands back, the panel is empty.
    [ "$(panel_content "$TEST_TMP/empty-panel.png")" = empty ] || fail "the panel has content before done"
    click_right_button
    wait_until hidden "Welcome to Mirevale!" || fail "done did not close the window"
    running || fail "the program ended after done"
    [ "$(panel_content "$shots/panel-after-onboarding.png")" = content ] ||
        fail "the panel has no content after done"
    stop_app

    echo "case: the next start shows no onboarding"
    start_app
    [ "$(panel_content "$TEST_TMP/panel-second-start.png")" = content ] ||
        fail "the panel has no content on the second start"
    [ -z "$(xdotool search --name '^Welcome to Mirevale!$' 2>/dev/null)" ] ||
        fail "the second start made an onboarding window"
    running || fail "the program ended"
    stop_app

    echo "case: a shortcut already stored, accept ends onboarding"
    fresh_home
    printf '[General]\nKeyboardShortcuts_showSearchPanel="{\\"carbonKeyCode\\":49,\\"carbonModifiers\\":4608}"\n' \
        >"$XDG_CONFIG_HOME/app.mirevale.Mirevale.conf"
    start_app
    onboarding_window
    click_right_button
    wait_until hidden "Welcome to Mirevale!" || fail "accept did not close the window"
    agreed || fail "the agreement was not stored"
    [ "$(panel_content "$TEST_TMP/panel-stored-shortcut.png")" = content ] ||
        fail "the panel has no content after accept"
    stop_app

    echo "case: quit on the licence step"
    fresh_home
    start_app
    onboarding_window
    click_left_button
    wait_until sh -c "! kill -0 $app 2>/dev/null" || fail "quit did not end the program"
    status=0
    wait "$app" || status=$?
    app=""
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
    ! agreed || fail "quitting stored the agreement"
    [ -z "$(settings | grep hasAgreedWithEULA)" ] || fail "quitting wrote the agreement: $(settings)"

    echo "all cases passed"
    exit 0
fi

if [ "${1:-}" = "--on-private-bus" ]; then
    printf '%s' "throw-away-$$" |
        gnome-keyring-daemon --foreground --unlock --components=secrets \
            >"$TEST_TMP/keyring.log" 2>&1 &
    daemon=$!
    trap 'kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true' EXIT
    # A call before the daemon owns the name would start a locked one.
    wait_until sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"' ||
        { cat "$TEST_TMP/keyring.log" >&2; fail "the keyring daemon did not start"; }
    status=0
    QT_QPA_PLATFORM=xcb XVFB_SCREEN=1280x800x24 \
        sh "$4" sh "$0" --on-display "$2" "$3" || status=$?
    exit "$status"
fi

[ $# -eq 2 ] || { echo "usage: $0 <mirevale program> <window_snapshot program>" >&2; exit 2; }
for tool in dbus-run-session dbus-send gnome-keyring-daemon Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done
self=$(realpath "$0")
program=$(realpath "$1")
snapshot=$(realpath "$2")
with_xvfb=$(realpath "$(dirname "$self")/../../testing/with-xvfb.sh")
[ -z "${SCREENSHOT_DIR:-}" ] || SCREENSHOT_DIR=$(realpath -m "$SCREENSHOT_DIR")
[ -z "${SCREENSHOT_DIR:-}" ] || mkdir -p "$SCREENSHOT_DIR"

TEST_TMP=$(mktemp -d)
trap 'rm -rf "$TEST_TMP"' EXIT
mkdir -p "$TEST_TMP/home" "$TEST_TMP/config" "$TEST_TMP/data" "$TEST_TMP/cache" "$TEST_TMP/runtime"
chmod 700 "$TEST_TMP/runtime"

# A clean environment: no desktop session, no user keyring, no outside bus;
# only the sanitizers' and the renderer's settings of the run come along.
env -i PATH="$PATH" LANG=C.UTF-8 TEST_TMP="$TEST_TMP" SCREENSHOT_DIR="${SCREENSHOT_DIR:-}" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-}" \
    HOME="$TEST_TMP/home" XDG_CONFIG_HOME="$TEST_TMP/config" XDG_DATA_HOME="$TEST_TMP/data" \
    XDG_CACHE_HOME="$TEST_TMP/cache" XDG_RUNTIME_DIR="$TEST_TMP/runtime" \
    QT_FORCE_STDERR_LOGGING=1 \
    dbus-run-session -- sh "$self" --on-private-bus "$program" "$snapshot" "$with_xvfb"
