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
  publisher=$ZERBAVO_PUBLISHER
  url=$ZERBAVO_URL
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
  menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs
  [ -f "$menu/زيربافو.lnk" ] || fail "no Start-menu entry named زيربافو"
  [ ! -e "$drive/users/Public/Desktop/زيربافو.lnk" ] ||
    fail "a silent first install put a shortcut on the desktop"
  key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\zerbavo'
  entry() { wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"; }
  # The console's code page cannot carry Arabic: the name is read from an export of the key.
  wine reg export "$key" "$(winepath -w "$build/entry.reg")" /y >/dev/null 2>&1
  name=$(iconv -f UTF-16 -t UTF-8 "$build/entry.reg" | tr -d '\r' |
    sed -n 's/^"DisplayName"="\(.*\)"$/\1/p')
  [ "$name" = زيربافو ] || fail "the uninstall entry is named \"$name\", not زيربافو"
  [ "$(entry Publisher)" = "$publisher" ] || fail "the uninstall entry's publisher: $(entry Publisher)"
  [ "$(entry URLInfoAbout)" = "$url" ] || fail "the uninstall entry's address: $(entry URLInfoAbout)"
  [ "$(entry DisplayIcon)" = 'C:\Program Files\zerbavo\zerbavo.exe,0' ] ||
    fail "the uninstall entry's icon: $(entry DisplayIcon)"
  size_kib=$(($(entry EstimatedSize)))
  tree_kib=$(du -sk --apparent-size "$installed" | cut -f1)
  [ "$size_kib" -gt $((tree_kib / 2)) ] && [ "$size_kib" -le $((tree_kib * 2)) ] ||
    fail "the uninstall entry's size, $size_kib KiB, for $tree_kib KiB installed"

  # The version information and the icon as the system reads them.
  probe() { wine "$build/tests/version_probe.exe" "$1" | tr -d '\r'; }
  exe_info=$(probe 'C:\Program Files\zerbavo\zerbavo.exe')
  echo "$exe_info" | sed 's/^/zerbavo.exe: /'
  for line in "CompanyName=$publisher" "FileVersion=$version" InternalName=zerbavo \
    "LegalCopyright=Copyright (C) $(date +%Y) $publisher" ProductName=zerbavo \
    IconGroup=AAA_ZERBAVO IconSizes=6; do
    grep -qxF "$line" <<<"$exe_info" || fail "zerbavo.exe lacks $line"
  done
  setup_info=$(probe "$(winepath -w "$dist/zerbavo-$version-setup.exe")")
  for line in "CompanyName=$publisher" "LegalCopyright=Copyright (C) $publisher" IconSizes=6; do
    grep -qxF "$line" <<<"$setup_info" || fail "the installer lacks $line"
  done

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

  # As the uninstall entry's quiet command runs it: nothing may be left once it returns.
  [ "$(entry QuietUninstallString)" = \
    '"C:\Program Files\zerbavo\unins000.exe" /S _?=C:\Program Files\zerbavo' ] ||
    fail "the quiet uninstall command: $(entry QuietUninstallString)"
  # A batch file hands the command line over as it is (Wine would quote the spaced _?= argument,
  # which the uninstaller then does not know) and waits for the program it starts.
  printf '%s\r\n' "$(entry QuietUninstallString)" >"$build/uninstall.bat"
  wine cmd /c "$(winepath -w "$build/uninstall.bat")" >/dev/null
  # Only the running uninstaller itself may be left, for the next restart to take.
  left=$(cd "$installed" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')
  [ "$left" = "./unins000.exe " ] || fail "the uninstaller returned and left: $left"
  [ ! -e "$menu/زيربافو.lnk" ] || fail "the Start-menu entry stayed"
  ! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstall entry stayed"
  wineboot --restart >/dev/null 2>&1
  wineserver -w
  [ ! -e "$installed" ] || fail "the restart left $(find "$installed" | head -3)"
  [ -f "$appdata/data/zerbavo.db" ] || fail "the uninstaller took the user's results"
  exit $status
fi

"$here/scripts/install-deps.sh"
echo "== Windows dependencies"
prefix=$("$win/build-deps.sh" | tail -1)

echo "== Windows build"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$win/toolchain.cmake" \
  -DZERBAVO_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DZERBAVO_WERROR=ON \
  -DZERBAVO_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"

echo "== Windows packages"
icon=$build/src/zerbavo.ico
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
publisher=$(cache_value ZERBAVO_PUBLISHER)
url=https://$(cache_value ZERBAVO_UPDATE_HOST)/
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
  sha256sum "$win/zerbavo.nsi" "$0" "$icon"
  echo "$publisher $url"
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
  # Warnings as errors, as for the program.
  makensis -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$version" -DFILES="$files" -DOUTFILE="$setup" \
    -DICON="$icon" -DPUBLISHER="$publisher" -DURL="$url" "$win/zerbavo.nsi"
  echo "$inputs" >"$dist/inputs"
fi
ls -l "$zip" "$setup" | awk '{print $9 ": " int($5 / 1024) " KiB"}'

ZERBAVO_PUBLISHER=$publisher ZERBAVO_URL=$url \
  xvfb-run -a -s '-screen 0 1366x768x24 -nolisten tcp' "$0" --under-display
