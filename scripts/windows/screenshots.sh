#!/usr/bin/env bash
# Pictures of the Windows build under Wine, to look at: the main menu, the challenges menu and its
# start dialog, the statistics pages (over a few stored rounds) and the guide, as
# build/windows/shots/*.png; with ZERBAVO_SHOTS_ROUND=1 also a letters round and its summary.
# Run scripts/test-windows.sh first (it makes the portable copy). The keys are typed with
# xdotool; the waits are generous, not checks.
set -euo pipefail
# The clips have Arabic file names: read them alike whatever the caller's locale.
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$here/build/windows
# ZERBAVO_SHOTS: where the pictures go; ZERBAVO_SHOTS_COPY: another portable copy to photograph.
shots=${ZERBAVO_SHOTS:-$build/shots}
if [ "${1:-}" != --under-display ]; then
  rm -rf "$shots"
  mkdir -p "$shots"
  cp -r "${ZERBAVO_SHOTS_COPY:-$build/dist/zerbavo}" "$shots/copy"
  export ZERBAVO_SHOTS=$shots
  exec xvfb-run -a -s '-screen 0 1366x768x24 -nolisten tcp' "$0" --under-display
fi

# A prefix of its own, so that pictures can be taken while the tests run in theirs.
export WINEPREFIX=$build/shots-wine
# shellcheck source=wine-env.sh
source "$here/scripts/windows/wine-env.sh"
trap 'wineserver -k 2>/dev/null || true' EXIT
shot() { import -window root "$shots/$1.png"; }
key() {
  xdotool key --delay 300 "$@"
  sleep 1.5
}

cd "$shots/copy"
db=applicationData/data/zerbavo.db
wait_for_db() {
  for _ in $(seq 120); do
    [ -f $db ] && break
    sleep 0.5
  done
}
# A first start makes the database; a few rounds are put in for the statistics to show.
wine ./zerbavo.exe &
wait_for_db
sleep 4
wine taskkill /im zerbavo.exe >/dev/null 2>&1 || true
wait
today=$(date +%F)
sqlite3 $db <<SQL
INSERT INTO acheivements (name, student_name, questions, scores, avrage, correct, level, language,
  is_achievement) VALUES
  ('تحدي الحروف', 'سارة', 40, 36, 13, 36, 1, 0, 1),
  ('تحدي الحروف', 'Ahmed', 30, 25, 10, 25, 2, 1, 0),
  ('تحدي الكلمات', 'سارة', 12, 10, 5, 10, 1, 0, 1);
INSERT INTO record_history (challenge_name, level, language, previous_holder, previous_record,
  new_holder, new_record, broken_at) VALUES
  ('تحدي الحروف', 1, 0, 'Ahmed', 30, 'سارة', 36, '$today 10:00:00');
INSERT INTO letter_answers (round_number, source, language, asked, typed, correct, answered_at)
  VALUES (1, 'letters', 0, 'ث', 'ت', 0, '$today 10:00:00'), (1, 'letters', 0, 'ث', 'ث', 1,
  '$today 10:00:01'), (1, 'letters', 0, 'ض', 'ض', 1, '$today 10:00:02');
SQL

wine ./zerbavo.exe &
sleep 8
shot 1-main-menu
key Down Return # the challenges menu
shot 2-challenges
key Return # the letters challenge: its start dialog
shot 3-start-dialog
key Escape
key Escape # back to the main menu
key Home Down Down Return # the statistics
shot 4-statistics-1
key ctrl+Tab
shot 4-statistics-2
key ctrl+Tab
shot 4-statistics-3
key Escape
key Home Return # the tutorials menu
key Return # the guide
sleep 2
shot 5-guide
if [ "${ZERBAVO_SHOTS_ROUND:-0}" = 1 ]; then
  key Escape
  key Escape
  key Home Down Return Return # the letters challenge's start dialog
  key Return # start
  sleep 2
  key Return # the round begins
  xdotool type --delay 400 'abc'
  sleep 2
  shot 6-round
  # The round ends by itself (three minutes at the first level); its summary follows.
  sleep 185
  shot 7-summary
fi
ls "$shots"/*.png
