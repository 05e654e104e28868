#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan) and runs the update one for a while.
# Usage: scripts/fuzz.sh [seconds, default 60]
set -euo pipefail
# The clips have Arabic file names: read them alike whatever the caller's locale.
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S "$here" -B "$here/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZERBAVO_SANITIZE=address,undefined -DZERBAVO_BUILD_FUZZERS=ON -DZERBAVO_BUILD_GUI=OFF \
  -DZERBAVO_BUILD_RESOURCES=OFF -DZERBAVO_BUILD_BENCHMARKS=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$here/build/fuzz" -j 4 --target fuzz_update
corpus="$here/build/fuzz/corpus-update"
mkdir -p "$corpus"
printf '{"version":"1.8","url":"https://h/z.exe"}' > "$corpus/seed-document"
printf 'https://h/a/../con.exe?x#y\n1.\xd9\xa8' > "$corpus/seed-address"
ASAN_OPTIONS=detect_leaks=1 "$here/build/fuzz/fuzz/fuzz_update" -max_total_time="$seconds" \
  -max_len=4096 -print_final_stats=1 "$corpus"
