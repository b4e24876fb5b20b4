#!/bin/sh
# Installs the Debian 12 packages the build, the app and the tests need; does nothing when all are
# present. Usage: scripts/install-deps.sh [run|demo|test|package]
set -eu

mode=${1:-test}

packages="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-pdf-dev qt6-multimedia-dev qt6-svg-dev
qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-dev libtesseract-dev tesseract-ocr-eng tesseract-ocr-chi-sim tesseract-ocr-deu tesseract-ocr-fra
libcpp-httplib-dev libssl-dev libqpdf-dev
qt6-qpa-plugins qt6-image-formats-plugins qt6-wayland fonts-dejavu-core fonts-dejavu-extra fonts-stix gstreamer1.0-plugins-base
gstreamer1.0-plugins-good gstreamer1.0-libav glib-networking dbus gnome-keyring xdg-utils openssl zlib1g-dev libmd4c-dev libmd4c-html0
libicu-dev"

if [ "$mode" = demo ]; then
    # gst-launch-1.0 makes the demo's video at set-up.
    packages="$packages gstreamer1.0-tools"
    command -v node >/dev/null 2>&1 || packages="$packages nodejs npm"
fi
if [ "$mode" = test ]; then
    packages="$packages libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev mold ccache xvfb xauth
ffmpeg poppler-utils qpdf tesseract-ocr fonts-wqy-microhei dbus-x11 curl libglib2.0-dev gstreamer1.0-tools python3 libsecret-tools
appstream desktop-file-utils"
    command -v node >/dev/null 2>&1 || packages="$packages nodejs npm"
fi

if [ "$mode" = package ]; then
    # The validators of the desktop entry and the AppStream file, and a Debian root to install the
    # package into (scripts/package-check.sh). dpkg-shlibdeps comes with build-essential.
    packages="$packages appstream desktop-file-utils debootstrap"
fi

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Run as root (or install these packages first):$missing" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends $missing
fi
