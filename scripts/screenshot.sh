#!/bin/sh
# Draws the editor with a short tune in it, offscreen, into docs/screenshot.png.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
QT_QPA_PLATFORM=offscreen build/bin/sonorak-screenshot docs/screenshot.png
