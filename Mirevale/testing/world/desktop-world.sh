#!/usr/bin/env bash
# Runs a command in a desktop of its own, as a user's would be but throw-away:
# a fresh home and XDG folders, a private session bus, an xdg-open (also the
# BROWSER) that only writes down what it was asked to open, and on request a
# keyring daemon unlocked on that bus, an X server and the accessibility bus.
# Nothing of it outlives the command, however the command or the world ends.
#
# Usage: desktop-world.sh [OPTION...] [--] COMMAND [ARGUMENT...]
#   --keyring         gnome-keyring's Secret Service on the bus, unlocked with a
#                     throw-away password that TEST_KEYRING_PASSWORD holds
#   --xvfb[=WxHxD]    an X server of its own on a display it picks itself
#                     (1280x800x24 unless given): DISPLAY, QT_QPA_PLATFORM=xcb
#   --xvfb-args ARGS  more arguments for that X server, split at blanks
#   --accessibility   the AT-SPI bus, as a desktop with assistive tools has
#
# The command starts with an empty environment but for the world's own (HOME,
# XDG_*, TMPDIR, DBUS_SESSION_BUS_ADDRESS, DISPLAY, OPENED_URLS, BROWSER,
# DESKTOP_WORLD: the world's folder), PATH, LANG=C.UTF-8, logs to standard
# error, and the sanitizers' and the renderer's settings of the caller: so no
# outside session, bus, keyring, display or proxy reaches a test. Give it
# anything else in the command (env NAME=VALUE COMMAND).
# The exit status is the command's; 1 when the world could not be set up or a
# process of it had to be killed after the command.
set -euo pipefail

usage() {
    sed -n '/^# Usage:/,/^#$/s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

keyring=""
xvfb=""
xvfb_args=()
accessibility=""
parse_options() {
    while [ $# -gt 0 ]; do
        case "$1" in
            --keyring) keyring=1 ;;
            --xvfb) xvfb=1280x800x24 ;;
            --xvfb=*) xvfb=${1#--xvfb=} ;;
            --xvfb-args) [ $# -ge 2 ] || usage; read -r -a more <<<"$2"; xvfb_args+=("${more[@]}"); shift ;;
            --accessibility) accessibility=1 ;;
            --) shift; break ;;
            -*) echo "desktop-world: unknown option $1" >&2; usage ;;
            *) break ;;
        esac
        shift
    done
    [ $# -gt 0 ] || usage
    command=("$@")
}

# Waits up to 30 s until the condition holds; fails with the piece's log when
# its process ends first or the time runs out.
await() {
    local what=$1 pid=$2 log=$3 tries=0
    shift 3
    until "$@"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 300 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "desktop-world: $what did not start:" >&2
            cat "$log" >&2
            return 1
        fi
        sleep 0.1
    done
}

name_owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# --- inside: the world's own session, environment and pieces -----------------

pieces=()
stop_pieces() {
    local index
    for ((index = ${#pieces[@]} - 1; index >= 0; index--)); do
        kill "${pieces[index]}" 2>/dev/null || true
        wait "${pieces[index]}" 2>/dev/null || true
    done
}

start_bus() {
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
        --print-address=3 3>"$DESKTOP_WORLD/bus-address" >"$DESKTOP_WORLD/bus.log" 2>&1 &
    pieces+=($!)
    await "the session bus" $! "$DESKTOP_WORLD/bus.log" test -s "$DESKTOP_WORLD/bus-address"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$DESKTOP_WORLD/bus-address")
    export DBUS_SESSION_BUS_ADDRESS
}

start_xvfb() {
    # -displayfd: the server takes the first display no other server holds and
    # names it once it accepts clients, so parallel worlds never share one.
    # -noreset: like a desktop's, its state outlasts the last client.
    Xvfb -displayfd 3 -screen 0 "$xvfb" -nolisten tcp -noreset "${xvfb_args[@]}" \
        3>"$DESKTOP_WORLD/display" >"$DESKTOP_WORLD/xvfb.log" 2>&1 &
    pieces+=($!)
    await "Xvfb" $! "$DESKTOP_WORLD/xvfb.log" test -s "$DESKTOP_WORLD/display"
    DISPLAY=":$(head -n 1 "$DESKTOP_WORLD/display")"
    QT_QPA_PLATFORM=xcb
    export DISPLAY QT_QPA_PLATFORM
}

start_keyring() {
    TEST_KEYRING_PASSWORD="throw-away-$RANDOM$RANDOM"
    export TEST_KEYRING_PASSWORD
    printf '%s' "$TEST_KEYRING_PASSWORD" |
        gnome-keyring-daemon --foreground --unlock --components=secrets \
            >"$DESKTOP_WORLD/keyring.log" 2>&1 &
    pieces+=($!)
    # A call before the daemon owns the name would start a second, locked
    # daemon through bus activation.
    await "the keyring daemon" $! "$DESKTOP_WORLD/keyring.log" name_owned org.freedesktop.secrets
}

accessibility_bus_up() {
    # Asked only once the launcher owns its name: asking sooner would start
    # another launcher through bus activation.
    name_owned org.a11y.Bus &&
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        2>/dev/null | grep -q 'string "unix:'
}

start_accessibility() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$DESKTOP_WORLD/accessibility.log" 2>&1 &
    pieces+=($!)
    await "the accessibility bus" $! "$DESKTOP_WORLD/accessibility.log" accessibility_bus_up
}

inside() {
    # The outer script sweeps this session when the command is done.
    echo "$$" >"$DESKTOP_WORLD/session"
    trap stop_pieces EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    # The bus first, so that what it starts on demand sees no display, as the
    # real keychain test needs (a keyring prompt cannot start there).
    start_bus
    if [ -n "$xvfb" ]; then start_xvfb; fi
    if [ -n "$keyring" ]; then start_keyring; fi
    if [ -n "$accessibility" ]; then start_accessibility; fi
    local status=0
    "${command[@]}" || status=$?
    exit "$status"
}

# --- outside: the folder, the clean environment, the sweep --------------------

# Every process of the world's session still running; one that has ended and
# only waits to have its status read (a zombie) counts no more.
world_processes() {
    ps -o pid=,stat= -s "$session" 2>/dev/null | awk '$2 !~ /^Z/ { print $1 }' || true
}

# On a signal: SIGTERM to the whole world, SIGKILL on the next one.
stop_world() {
    interrupted=$1
    [ -n "$session" ] || session=$(cat "$world/session" 2>/dev/null || true)
    if [ -n "$session" ]; then
        kill "-$stop_signal" $(world_processes) 2>/dev/null || true
    elif [ -n "$inner" ]; then
        kill "-$stop_signal" "$inner" 2>/dev/null || true
    fi
    stop_signal=KILL
}

# What is left of the session once the command is done gets the time to end
# on SIGTERM; what is still there then is killed, and the world fails.
sweep() {
    [ -n "$session" ] || session=$(cat "$world/session" 2>/dev/null || true)
    [ -n "$session" ] || return 0
    local left tries=0
    left=$(world_processes)
    [ -n "$left" ] || return 0
    kill -TERM $left 2>/dev/null || true
    while [ -n "$(world_processes)" ] && [ "$tries" -lt 50 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    left=$(world_processes)
    [ -n "$left" ] || return 0
    echo "desktop-world: still running after the command, killed:" >&2
    ps -o pid=,comm= -p "$(echo $left | tr ' ' ,)" >&2 || true
    kill -KILL $left 2>/dev/null || true
    return 1
}

outside() {
    self=$(realpath "$0")
    local tools=(dbus-daemon dbus-send setsid ps)
    [ -z "$xvfb" ] || tools+=(Xvfb)
    [ -z "$keyring" ] || tools+=(gnome-keyring-daemon)
    [ -z "$accessibility" ] || tools+=(/usr/libexec/at-spi-bus-launcher)
    for tool in "${tools[@]}"; do
        command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
    done

    world=$(mktemp -d -t desktop-world.XXXXXXXX)
    session=""
    inner=""
    interrupted=""
    stop_signal=TERM
    trap 'status=$?; sweep || status=1; rm -rf "$world"; exit "$status"' EXIT
    trap 'stop_world 129' HUP
    trap 'stop_world 130' INT
    trap 'stop_world 143' TERM
    mkdir -p "$world/home" "$world/config" "$world/data" "$world/cache" "$world/state" \
        "$world/runtime" "$world/tmp" "$world/bin"
    chmod 700 "$world/runtime"
    cat >"$world/bin/xdg-open" <<'OPEN'
#!/bin/sh
printf '%s\n' "$1" >>"$OPENED_URLS"
OPEN
    chmod +x "$world/bin/xdg-open"

    local environment=(
        PATH="$world/bin:$PATH" LANG=C.UTF-8 DESKTOP_WORLD="$world"
        HOME="$world/home" XDG_CONFIG_HOME="$world/config" XDG_DATA_HOME="$world/data"
        XDG_CACHE_HOME="$world/cache" XDG_STATE_HOME="$world/state"
        XDG_RUNTIME_DIR="$world/runtime" TMPDIR="$world/tmp"
        OPENED_URLS="$world/opened" BROWSER="$world/bin/xdg-open"
        # Logs on standard error, where a test reads them.
        QT_FORCE_STDERR_LOGGING=1 MIREVALE_LOG_STDERR=1
    )
    # The run's sanitizer and renderer settings (scripts/test.sh, ctest's
    # ENVIRONMENT) hold inside too.
    local name
    for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS ASAN_SYMBOLIZER_PATH \
        QT_QUICK_BACKEND QSG_RHI_BACKEND LIBGL_ALWAYS_SOFTWARE QT_LOGGING_RULES; do
        [ -z "${!name+set}" ] || environment+=("$name=${!name}")
    done

    # A session of its own, so that whatever the world starts, even through
    # the bus, can be found and ended by the session's id.
    setsid -w env -i "${environment[@]}" bash "$self" --inside "$@" <&0 &
    inner=$!
    local status=0
    while :; do
        status=0
        wait "$inner" || status=$?
        kill -0 "$inner" 2>/dev/null || break
    done
    [ -z "$interrupted" ] || status=$interrupted
    exit "$status"
}

if [ "${1:-}" = --inside ]; then
    shift
    parse_options "$@"
    inside
fi
parse_options "$@"
outside "$@"
