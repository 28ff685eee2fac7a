#!/bin/sh
# Installs what is missing, builds, and runs every test: the normal build, then the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

scripts/build.sh build
(cd build && ctest --output-on-failure)

scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DSONORAK_SANITIZE=ON -DSONORAK_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 \
    LSAN_OPTIONS=suppressions="$PWD/../tests/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure)
