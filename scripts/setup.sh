#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
    libcurl4-openssl-dev zlib1g-dev nlohmann-json3-dev rapidjson-dev libicu-dev libgtest-dev libgmock-dev
    libcpp-httplib-dev python3 python3-graphql-core
    qt6-base-dev qt6-base-private-dev qt6-declarative-dev qt6-declarative-dev-tools qtkeychain-qt6-dev libsystemd-dev
    qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtquick qml6-module-qtquick-controls
    qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtquick-layouts
    qml6-module-qtqml-workerscript qml6-module-qttest libqt6svg6
    libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev libxcb-xkb-dev
    dbus dbus-x11 gnome-keyring libsecret-1-0 xvfb xdotool xauth x11-utils x11-xkb-utils
    python3-dbus python3-gi
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0 xclip x11-xserver-utils
    xdg-desktop-portal desktop-file-utils weston xwayland qt6-wayland stress-ng
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
