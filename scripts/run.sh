#!/bin/sh
# Installs what is missing, builds, and starts the editor.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
exec build/bin/sonorak "$@"
