#!/usr/bin/env bash
# The Windows leg: cross-builds zerbavo for 64-bit Windows, runs its tests under Wine, packs the
# portable zip and the installer, and tries the installer under Wine (silent install, a start of
# the installed copy, silent uninstall). Incremental: the build folder build/windows and its Wine
# prefix are reused; the dependencies come from a per-machine cache (scripts/windows/build-deps.sh),
# built first when missing.
set -euo pipefail
# The clips have Arabic file names: read them alike whatever the caller's locale.
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")/.." && pwd)
win=$here/scripts/windows
build=$here/build/windows
jobs=${ZERBAVO_WINDOWS_JOBS:-$(($(nproc) < 6 ? $(nproc) : 6))}
version=$(sed -n 's/^project(zerbavo VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
dist=$build/dist
stage=$dist/zerbavo
export WINEPREFIX=$build/wine

# Everything that runs Wine, inside one virtual display: Wine's desktop process stays bound to
# the display it first met.
if [ "${1:-}" = --under-display ]; then
  # shellcheck source=windows/wine-env.sh
  source "$win/wine-env.sh"
  status=0
  finish() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  }
  trap finish EXIT

  echo "== Windows tests under Wine"
  ctest --test-dir "$build" -j "$jobs" --output-on-failure || status=1

  echo "== Windows installer under Wine"
  drive=$WINEPREFIX/drive_c
  installed=$drive/Program\ Files/zerbavo
  appdata=$drive/users/$USER/AppData/Roaming/zerbavo
  fail() { echo "installer check failed: $*"; status=1; }
  rm -rf "$appdata"
  wine "$dist/zerbavo-$version-setup.exe" /silent
  wineserver -w
  for f in zerbavo.exe unins000.exe sounds/exit.wav; do
    [ -f "$installed/$f" ] || fail "$f was not installed"
  done
  [ -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/zerbavo.lnk" ] ||
    fail "no Start-menu entry"
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\zerbavo' \
    /v UninstallString >/dev/null 2>&1 || fail "no uninstall entry"

  # The installed copy keeps its data under %APPDATA%\zerbavo, made at its start.
  # Sound goes nowhere: the disk driver would leave its file in the installed folder.
  SDL_AUDIODRIVER=dummy wine 'C:\Program Files\zerbavo\zerbavo.exe' &
  app=$!
  for _ in $(seq 120); do
    [ -f "$appdata/data/zerbavo.db" ] && break
    sleep 0.5
  done
  [ -f "$appdata/settings.ini" ] && [ -f "$appdata/data/zerbavo.db" ] ||
    fail "the installed copy made no data under %APPDATA%\\zerbavo"
  [ ! -e "$installed/applicationData" ] || fail "the installed copy wrote beside itself"
  wine taskkill /im zerbavo.exe >/dev/null 2>&1 || true
  for _ in $(seq 60); do
    kill -0 $app 2>/dev/null || break
    sleep 0.5
  done
  if kill -0 $app 2>/dev/null; then
    fail "the installed copy did not close"
    wine taskkill /f /im zerbavo.exe >/dev/null 2>&1 || true
  fi
  wait $app || true

  wine 'C:\Program Files\zerbavo\unins000.exe' /S
  wineserver -w
  [ ! -e "$installed" ] || fail "the uninstaller left $(find "$installed" | head -3)"
  [ ! -e "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/zerbavo.lnk" ] ||
    fail "the Start-menu entry stayed"
  ! wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\zerbavo' \
    >/dev/null 2>&1 || fail "the uninstall entry stayed"
  [ -f "$appdata/data/zerbavo.db" ] || fail "the uninstaller took the user's results"
  exit $status
fi

"$here/scripts/install-deps.sh"
echo "== Windows dependencies"
prefix=$("$win/build-deps.sh" | tail -1)

echo "== Windows build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$win/toolchain.cmake" \
  -DZERBAVO_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DZERBAVO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$jobs"

echo "== Windows packages"
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" --strip >/dev/null
exe=$stage/zerbavo.exe
size=$(stat -c %s "$exe")
echo "zerbavo.exe: $((size / 1024)) KiB"
[ "$size" -lt $((25 * 1024 * 1024)) ] || { echo "zerbavo.exe is 25 MB or more"; exit 1; }
# Only DLLs that every Windows has: nothing of ours or of the compiler's runtime.
system_dlls='^(advapi32|bcrypt|comctl32|comdlg32|crypt32|gdi32|imm32|kernel32|msvcrt|normaliz|ole32|oleacc|oleaut32|rpcrt4|setupapi|shell32|shlwapi|user32|uuid|uxtheme|version|winmm|winspool\.drv|ws2_32|wintrust|dwmapi|wldap32|secur32|iphlpapi|cfgmgr32|hid|dinput8|dxgi|d3d9|d3d11)(\.dll)?$'
others=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' |
  grep -Ev "$system_dlls" || true)
[ -z "$others" ] || { echo "zerbavo.exe needs DLLs Windows lacks: $others"; exit 1; }

# The packages are remade only when what goes into them changed: LZMA over the clips takes a minute.
inputs=$({
  tar -C "$stage" -cf - --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner . | sha256sum
  sha256sum "$win/zerbavo.nsi" "$0"
} | sha256sum | cut -c1-16)
zip=$dist/zerbavo-$version-portable.zip
setup=$dist/zerbavo-$version-setup.exe
if [ ! -f "$zip" ] || [ ! -f "$setup" ] || [ "$(cat "$dist/inputs" 2>/dev/null)" != "$inputs" ]; then
  rm -f "$zip" "$setup" "$dist/inputs"
  (cd "$dist" && cmake -E tar cf "$zip" --format=zip zerbavo)
  files=$dist/files.nsh
  {
  echo '!ifdef INSTALL_PART'
  for entry in "$stage"/*; do
    if [ -d "$entry" ]; then echo "File /r \"$entry\""; else echo "File \"$entry\""; fi
  done
  echo '!endif'
  echo '!ifdef REMOVE_PART'
  for entry in "$stage"/*; do
    name=$(basename "$entry")
    if [ -d "$entry" ]; then echo "RMDir /r \"\$INSTDIR\\$name\""; else echo "Delete \"\$INSTDIR\\$name\""; fi
  done
  echo '!endif'
  } >"$files"
  makensis -V2 -DVERSION="$version" -DFILES="$files" -DOUTFILE="$setup" "$win/zerbavo.nsi"
  echo "$inputs" >"$dist/inputs"
fi
ls -l "$zip" "$setup" | awk '{print $9 ": " int($5 / 1024) " KiB"}'

xvfb-run -a -s '-screen 0 1366x768x24 -nolisten tcp' "$0" --under-display
