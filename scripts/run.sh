#!/usr/bin/env bash
# Set up a fresh Debian 12 machine, build zerbavo, install a portable copy in dist/zerbavo and start it.
set -euo pipefail
# The clips have Arabic file names: read them alike whatever the caller's locale.
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZERBAVO_BUILD_BENCHMARKS=OFF
cmake --build "$here/build/release" -j "$(nproc)"
cmake --install "$here/build/release" --prefix "$here/dist/zerbavo"
exec "$here/dist/zerbavo/zerbavo"
