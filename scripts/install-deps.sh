#!/bin/sh
# Installs the Debian packages Sonorak needs to build, run and test, when missing.
# One line per use: a package is listed beside what needs it, and nothing else is installed.
set -e
PACKAGES=""
need() { PACKAGES="$PACKAGES $*"; }
need g++ cmake make pkg-config             # the build
need qt6-base-dev                          # the editor, its window tests, the benchmark
need libgme-dev libsdl2-dev                # SDL2 plays; the tests and the benchmark check what we write with libgme
need librsvg2-bin                          # the icons drawn at build time
need libgtest-dev                          # the tests
need sdcc                                  # the tests assemble the modules with sdasz80
need desktop-file-utils appstream          # the install check validates the menu entry and metainfo
need shared-mime-info libxml2-utils        # the install check reads the songs' MIME type as a desktop does
need xvfb xauth                            # using the window in a real X server
need openbox xdotool imagemagick           # ... with a window manager, driven by hand, with screenshots
need qt6-translations-l10n                 # Qt's own dialogs and menus in French
need fonts-dejavu-core                     # the window's font, in which the shipped logo was drawn
need clang libclang-rt-14-dev              # scripts/fuzz.sh: libFuzzer
need dpkg-dev lintian                      # the Debian package and its check
need abcmidi                               # the import tests write some of their MIDI files
need libsndfile1-dev                       # audio export: WAV, FLAC and Ogg files
need zlib1g-dev                            # the VGM import reads compressed .vgz files
need libz80ex-dev                          # the tests run the example cartridge on an emulated Z80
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
