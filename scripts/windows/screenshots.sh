#!/usr/bin/env bash
# Pictures of the Windows build under Wine, to look at: the main menu, a letters round and its
# summary, as build/windows/shots/*.png. Run scripts/test-windows.sh first (it makes the
# portable copy). The keys are typed with xdotool; the waits are generous, not checks.
set -euo pipefail
# The clips have Arabic file names: read them alike whatever the caller's locale.
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$here/build/windows
shots=$build/shots
if [ "${1:-}" != --under-display ]; then
  rm -rf "$shots"
  mkdir -p "$shots"
  cp -r "$build/dist/zerbavo" "$shots/copy"
  exec xvfb-run -a -s '-screen 0 1366x768x24 -nolisten tcp' "$0" --under-display
fi

export WINEPREFIX=$build/wine
# shellcheck source=wine-env.sh
source "$here/scripts/windows/wine-env.sh"
trap 'wineserver -k 2>/dev/null || true' EXIT
shot() { import -window root "$shots/$1.png"; }
key() {
  xdotool key --delay 300 "$@"
  sleep 1.5
}

cd "$shots/copy"
wine ./zerbavo.exe &
for _ in $(seq 120); do
  [ -f applicationData/data/zerbavo.db ] && break
  sleep 0.5
done
sleep 4
shot 1-main-menu
key Down Return # the challenges menu
shot 2-challenges
key Return # the letters challenge: its start dialog
shot 3-start-dialog
key Return # start
sleep 2
key Return # the round begins
xdotool type --delay 400 'abc'
sleep 2
shot 4-round
# The round ends by itself (three minutes at the first level); its summary follows.
sleep 185
shot 5-summary
ls "$shots"/*.png
