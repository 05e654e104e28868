#!/usr/bin/env bash
# Builds and runs the whole test suite headless: a plain build, the same suites under
# AddressSanitizer with UndefinedBehaviorSanitizer, the sound player and the update service
# under ThreadSanitizer, the Debian package installed and started in a clean Debian root
# (scripts/test-package.sh), and the Windows build cross-built, tested under Wine and packaged
# (scripts/test-windows.sh).
set -euo pipefail
# The clips have Arabic file names: read them alike whatever the caller's locale.
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$here/scripts/install-deps.sh"

export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/tests/tsan.supp"

build() { # dir, cmake options...
  local dir=$1; shift
  cmake -S "$here" -B "$here/build/$dir" -G Ninja -DZERBAVO_WERROR=ON "$@" >/dev/null
  cmake --build "$here/build/$dir" -j "$jobs"
}
headless() { xvfb-run -a -s '-screen 0 1366x768x24 -nolisten tcp' "$@"; }

status=0
echo "== plain build"
build plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
headless ctest --test-dir "$here/build/plain" -j "$jobs" --output-on-failure || status=1

echo "== Debian package: lintian, installed into a clean root, started, purged"
# The legs that archive the tree run without the caller's locale: they must set their own.
without_locale() { env -u LC_ALL -u LANG -u LC_CTYPE -u LANGUAGE "$@"; }
without_locale "$here/scripts/test-package.sh" "$here/build/plain" || status=1

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
build asan -DCMAKE_BUILD_TYPE=Debug -DZERBAVO_SANITIZE=address,undefined \
  -DZERBAVO_BUILD_RESOURCES=OFF -DZERBAVO_BUILD_BENCHMARKS=OFF
headless ctest --test-dir "$here/build/asan" -j "$jobs" --output-on-failure || status=1

echo "== ThreadSanitizer (sound player, update service, results file check)"
build tsan -DCMAKE_BUILD_TYPE=Debug -DZERBAVO_SANITIZE=thread -DZERBAVO_BUILD_GUI=OFF \
  -DZERBAVO_BUILD_RESOURCES=OFF -DZERBAVO_BUILD_BENCHMARKS=OFF
ctest --test-dir "$here/build/tsan" -j "$jobs" -R '^(Sound|AppUpdate|ResultsFile|Stats\.|Files/SameAsThePlainComputation\.TheReport/)' \
  --output-on-failure || status=1

echo "== Windows: cross-built, tested under Wine, packaged"
without_locale "$here/scripts/test-windows.sh" || status=1

exit $status
