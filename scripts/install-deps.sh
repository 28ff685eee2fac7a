#!/bin/sh
# Installs the Debian packages Sonorak needs to build, run and test, when missing.
set -e
PACKAGES="g++ cmake make pkg-config qt6-base-dev libgtest-dev libgmock-dev \
libgme-dev libsdl2-dev libsndfile1-dev sdcc libbenchmark-dev xvfb xauth \
desktop-file-utils appstream librsvg2-bin clang libclang-rt-14-dev \
qt6-translations-l10n"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends $missing
