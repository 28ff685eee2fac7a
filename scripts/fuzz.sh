#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 60), at
# low priority, starting from the seed files in tests/data/fuzz/: the song and voice loaders,
# the whole exporter (load, then the four outputs), the player's checking and decoding, the VGM
# import and the bank file.
# Inputs go up to 64 KiB and a run above 2 GB of memory counts as a finding. A crashing input is
# written to build-fuzz/; keep it in tests/data/fuzz/<target>/ so the test suite replays it.
# Give target names after the seconds to run only those.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-60}
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DSONORAK_FUZZ=ON -DSONORAK_GUI=OFF \
    -DSONORAK_TESTS=OFF -DSONORAK_PLAYER=OFF -DSONORAK_BENCH=OFF
shift 2>/dev/null || true
targets=${*:-song voice midi export player vgm_import bank}
for target in $targets; do
    corpus=build-fuzz/corpus-$target
    mkdir -p "$corpus"
    cp -n tests/data/fuzz/$target/* "$corpus"/ 2>/dev/null || true
    (cd build-fuzz && nice -n 10 ./bin/fuzz_$target -max_total_time="$seconds" -max_len=65536 \
        -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 "corpus-$target")
done
