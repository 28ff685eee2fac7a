#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 60),
# starting from the seed files in tests/data/fuzz/. A crashing input is written to build-fuzz/;
# keep it in tests/data/fuzz/<target>/ so the test suite replays it.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-60}
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DSONORAK_FUZZ=ON -DSONORAK_GUI=OFF \
    -DSONORAK_TESTS=OFF -DSONORAK_PLAYER=OFF -DSONORAK_BENCH=OFF
for target in song voice midi; do
    corpus=build-fuzz/corpus-$target
    mkdir -p "$corpus"
    cp -n tests/data/fuzz/$target/* "$corpus"/ 2>/dev/null || true
    (cd build-fuzz && ./bin/fuzz_$target -max_total_time="$seconds" -max_len=8192 -timeout=10 \
        -print_final_stats=1 "corpus-$target")
done
