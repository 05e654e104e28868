#!/usr/bin/env bash
# Runs the Orca screen reader on an installed copy of zerbavo, headless, and prints what Orca
# says at each step: the main menu, the challenges menu, the start dialog, a real one-minute
# round in English letters, the new-record dialog and the summary, and the guide's first parts.
# Orca's whole debug log is kept beside the summary.
#
#   scripts/orca-check.sh [installed program folder] [output folder]
#
# Defaults: dist/zerbavo (scripts/run.sh installs it) and build/orca-check. It takes under
# three minutes, most of it the round; it is not part of the test suite.
set -euo pipefail
# The clips have Arabic file names: read them alike whatever the caller's locale.
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")/.." && pwd)
program=$(cd "${1:-$here/dist/zerbavo}" && pwd)
out=$(mkdir -p "${2:-$here/build/orca-check}" && cd "${2:-$here/build/orca-check}" && pwd)
[ -x "$program/zerbavo" ] || { echo "no zerbavo in $program"; exit 2; }
for tool in orca Xvfb dbus-run-session speech-dispatcher xdotool; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh"; exit 2; }
done

if [ "${ORCA_CHECK_INSIDE:-}" != 1 ]; then
  # A private session bus, so the accessibility bus and Orca are ours alone; a runtime folder
  # of our own, where the accessibility bus puts its socket (another run's would clash).
  work=$(mktemp -d)
  chmod 700 "$work"
  exec env ORCA_CHECK_INSIDE=1 ORCA_CHECK_WORK="$work" XDG_RUNTIME_DIR="$work" \
    dbus-run-session -- "$0" "$program" "$out"
fi

work=$ORCA_CHECK_WORK
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  sleep 1
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The display, with no window manager: windows are given the focus with xdotool.
display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# Speech Dispatcher with espeak-ng in Arabic, its sound written to a file.
mkdir -p "$work/home" "$work/conf"
cat >"$work/conf/speechd.conf" <<'EOF'
AudioOutputMethod "alsa"
DefaultModule espeak-ng
DefaultLanguage "ar"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
EOF
echo "pcm.!default { type file slave.pcm \"null\" file \"$work/speech.wav\" format \"wav\" }" \
  >"$work/home/.asoundrc"
HOME=$work/home speech-dispatcher -s -t 0 -C "$work/conf" \
  -c unix_socket -S "$work/speechd.sock" -P "$work/speechd.pid" >"$work/speechd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/speechd.sock" ] && break; sleep 0.1; done
export SPEECHD_ADDRESS=unix_socket:$work/speechd.sock

log=$out/orca-debug.log
rm -f "$log"
mkdir -p "$work/orca"
# With the tests' pgrep first on its path, Orca neither refuses to start beside another run's
# Orca on the machine nor kills it (--replace would otherwise end every Orca of the user).
PATH="$here/tests/gui/orca:$PATH" orca --replace --debug-file "$log" -u "$work/orca" \
  >"$work/orca.log" 2>&1 &
pids+=($!)
sleep 4

steps=$out/steps.txt
# Names the step that starts now; what Orca says from here to the next step is the step's.
step() { echo "$(date +%H:%M:%S.%6N)	$1" >>"$steps"; }
: >"$steps"

# A copy of its own with no results yet, so the round sets a record and the user's data stays
# untouched.
cp -a "$program" "$work/program"
rm -rf "$work/program/applicationData"

step "the program starts: main menu"
cd "$work/program"
SDL_AUDIODRIVER=dummy ./zerbavo >"$work/zerbavo.log" 2>&1 &
app=$!
pids+=($app)
sleep 4

focus_window() { # title
  local window
  window=$(xdotool search --onlyvisible --name "$1" | head -1)
  [ -n "$window" ] && xdotool windowfocus "$window"
}
# The letter the round page shows, read from the accessibility tree.
shown_letter() {
  /usr/bin/python3 - "$app" <<'EOF'
import sys
import pyatspi
pid = int(sys.argv[1])
def find(obj):
    if obj.getRole() == pyatspi.ROLE_LABEL and obj.name == "الحرف المطلوب":
        siblings = [c for c in obj.parent if c is not None]
        return siblings[-1].name
    for child in obj:
        if child is not None:
            found = find(child)
            if found:
                return found
    return None
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.get_process_id() == pid:
        print(find(app) or "")
EOF
}

focus_window zerbavo
sleep 3
for key in Down Down Up; do
  step "main menu: $key"
  xdotool key $key
  sleep 1.5
done
step "challenges menu opens (Return)"
xdotool key Return
sleep 1.5
for key in Down Up; do
  step "challenges menu: $key"
  xdotool key $key
  sleep 1.5
done
step "start dialog opens (Return)"
xdotool key Return
sleep 1.5
focus_window "تحدي الحروف"
sleep 1.5
step "start dialog: level choice, Down twice"
xdotool key Down Down
sleep 1.5
for key in Tab Down Tab shift+Tab; do
  step "start dialog: $key"
  xdotool key $key
  sleep 1.5
done
step "round page opens (Return)"
xdotool key Return
sleep 1.5
focus_window zerbavo
sleep 2
step "round begins (Return)"
xdotool key Return
sleep 3
for _ in 1 2 3; do
  letter=$(shown_letter)
  step "the letter shown typed: $letter"
  [ -n "$letter" ] && xdotool key "$letter"
  sleep 1.5
done
step "F3"
xdotool key F3
sleep 1.5
# Orca's flat review (desktop layout, keypad without Num Lock): the current line, then the
# lines above and below it, as a user reviews the item and the status boxes.
for key in KP_Up KP_Home KP_Home KP_Home KP_Page_Up KP_Page_Up KP_Page_Up KP_Page_Up; do
  step "flat review: $key"
  xdotool key $key
  sleep 1.5
done
step "back to the field (Tab does nothing here, so F3)"
xdotool key F3
sleep 1.5
step "the rest of the minute"
for _ in $(seq 90); do
  xdotool search --onlyvisible --name "رقم قياسي جديد" >/dev/null 2>&1 && break
  sleep 1
done
sleep 1
step "new-record dialog opens"
focus_window "رقم قياسي جديد"
sleep 4
for key in Tab shift+Tab; do
  step "new-record dialog: $key"
  xdotool key $key
  sleep 1.5
done
step "summary dialog opens (Escape)"
xdotool key Escape
sleep 1.5
focus_window "ملخص الجولة"
sleep 4
for key in Down Tab; do
  step "summary dialog: $key"
  xdotool key $key
  sleep 1.5
done
step "back to the challenges menu (Escape)"
xdotool key Escape
sleep 1.5
focus_window zerbavo  # a window manager would give the window back its focus
sleep 2
for key in Down Up; do
  step "challenges menu: $key"
  xdotool key $key
  sleep 1.5
done
# The guide: each part's clip starts on Return, and the page's description takes its words.
step "back to the main menu (Escape)"
xdotool key Escape
sleep 1.5
step "main menu: Up"
xdotool key Up
sleep 1.5
step "tutorials menu opens (Return)"
xdotool key Return
sleep 2
step "the guide opens (Return): the welcome plays"
xdotool key Return
sleep 10
for _ in 1 2; do
  step "guide: Return, the next part plays"
  xdotool key Return
  sleep 10
done
step "end"
sleep 2  # Orca writes its log a little late

"$here/scripts/orca-says.py" "$log" "$steps" | tee "$out/orca-says.txt"
echo "Orca's debug log: $log"
