#!/usr/bin/env bash
# Makes the Debian package from a built tree (default build/plain), checks it with lintian, and
# installs it as a user would into a clean Debian root: there, as an ordinary user under Xvfb,
# the program must open its window, sound its start-up clip and make its results file under the
# user's home; `apt-get purge` must then leave nothing of it under /usr.
#
# The root (debootstrap minbase from the machine's own mirror, with what the package depends on
# and Xvfb) is made once and cached in /var/cache/zerbavo-cleanroot/root-<key>, keyed on what
# goes into it; each run works on a throw-away layer over it.
set -euo pipefail
# set -e stops without a word: say where.
trap 'echo "${0##*/}: stopped at line $LINENO" >&2' ERR
# CMake's archiver reads file names in the caller's locale; the clips have Arabic ones.
export LC_ALL=C.UTF-8
unset LANGUAGE
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/plain}" && pwd)
cache=/var/cache/zerbavo-cleanroot
work=$build/cleanroot

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
seconds() { date +%s; }
started=$(seconds)

echo "== the package"
rm -f "$build"/zerbavo_*.deb
mkdir -p "$work"
cmake --build "$build" --target package >"$work/package.log" 2>&1 || { cat "$work/package.log" >&2; exit 1; }
deb=$(ls "$build"/zerbavo_*.deb)
rm -rf "$build/_CPack_Packages"  # CPack's staging copy: twice the package's size, not needed again
echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) KiB, $(dpkg-deb -c "$deb" | grep -vc '/$') files"
dpkg-deb -f "$deb" Depends Recommends
status=0
echo "== lintian"
lintian --fail-on error --display-info "$deb" || status=1

# What the root holds: the packages the program needs (without alternatives or versions) and
# Xvfb. Its key changes with them, with the suite, the mirror and this recipe.
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(
  {
    # An unmatched glob must not fail the pipe: most machines have only sources.list.
    for f in /etc/apt/sources.list.d/*.sources; do if [ -f "$f" ]; then cat "$f"; echo; fi; done
  } | awk -v suite="$suite" '
    /^$/ { if (deb && has_suite && uri && !found) { print uri; found = 1 } deb = has_suite = 0; uri = ""; next }
    /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
    /^URIs:/ { uri = $2 }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) has_suite = 1 }
    END { if (deb && has_suite && uri && !found) print uri }'
)
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror=$(awk -v suite="$suite" '$1 == "deb" { sub(/^\[[^]]*\] */, "", $0) }
    $1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { if ($(i + 1) == suite) { print $i; exit } } }' \
    /etc/apt/sources.list)
fi
[ -n "$mirror" ] || { echo "no deb entry for $suite in the apt sources" >&2; exit 1; }
needs=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g' | sort -u | tr '\n' ' ')
recipe=2
key=$(printf '%s\n' "$recipe" "$suite" "$mirror" "$needs" xvfb | sha256sum | cut -c1-16)
root=$cache/root-$key

make_root() {
  local fresh=$cache/making-$key
  as_root rm -rf "$fresh"
  local t0; t0=$(seconds)
  as_root debootstrap --variant=minbase "$suite" "$fresh" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log" >&2; return 1; }
  # Updates and security fixes too, as on the machine itself: its deb entries, copied.
  as_root rm -f "$fresh/etc/apt/sources.list"
  # A deb-src list (as install-deps.sh adds) has no deb line: grep finding none is no fault.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    if [ -f "$f" ]; then grep -h '^deb ' "$f" || true; fi
  done | as_root tee "$fresh/etc/apt/sources.list" >/dev/null
  for f in /etc/apt/sources.list.d/*.sources; do
    if [ -f "$f" ]; then
      awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Types:[^\n]*deb([ \n]|$)/' "$f" |
        as_root tee "$fresh/etc/apt/sources.list.d/$(basename "$f")" >/dev/null
    fi
  done
  # shellcheck disable=SC2086
  as_root chroot "$fresh" sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends $needs xvfb && apt-get clean && \
    rm -rf /var/lib/apt/lists/*" \
    >>"$work/debootstrap.log" 2>&1 || { tail -20 "$work/debootstrap.log" >&2; return 1; }
  as_root mv "$fresh" "$root"
  echo "clean root made in $(($(seconds) - t0)) s: $(as_root du -sh "$root" | cut -f1)"
}

as_root mkdir -p "$cache"
as_root touch "$cache/lock"
as_root chmod 666 "$cache/lock"
# One machine, one root: whoever comes second waits for the first to finish making it.
(
  flock 8
  [ -d "$root" ] || make_root
) 8>>"$cache/lock"
[ -d "$root" ] || { echo "no clean root" >&2; exit 1; }

echo "== installed in a clean root ($(as_root du -sh "$root" | cut -f1), $suite from $mirror)"
merged=$work/merged
cleanup() {
  set +e
  [ -n "${program:-}" ] && kill "$program" 2>/dev/null
  [ -n "${xserver:-}" ] && kill "$xserver" 2>/dev/null
  wait 2>/dev/null
  for m in "$merged/dev/pts" "$merged/dev" "$merged/proc" "$merged"; do
    mountpoint -q "$m" && as_root umount -l "$m"
  done
  # Never through a mount that is still there: /dev is the machine's own.
  if findmnt -rn -o TARGET | grep -q "^$merged"; then
    echo "still mounted below $merged: left in place" >&2
    return
  fi
  as_root rm -rf --one-file-system "$work/upper" "$work/layer" "$merged"
}
trap cleanup EXIT
cleanup
mkdir -p "$work/upper" "$work/layer" "$merged"
# A layer over the cached root keeps it clean; where overlays cannot be mounted, a copy.
if ! as_root mount -t overlay overlay \
    -o "lowerdir=$root,upperdir=$work/upper,workdir=$work/layer" "$merged" 2>/dev/null; then
  as_root cp -a "$root/." "$merged/"
fi
as_root mount -t proc proc "$merged/proc"
as_root mount --bind /dev "$merged/dev"
as_root mount --bind /dev/pts "$merged/dev/pts"
in_root() { as_root chroot "$merged" "$@"; }

as_root cp "$deb" "$merged/tmp/"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; exit 1; }
in_root dpkg -L zerbavo >"$work/files"
in_root useradd -m -s /bin/sh learner
user=$(in_root id -u learner):$(in_root id -g learner)
home=$merged/home/learner
# As the user, with nothing of the caller's environment but what a desktop session gives; run
# in the background, so it takes the place of its shell and $! is the program itself.
as_user() {
  local elevate=()
  [ "$(id -u)" -eq 0 ] || elevate=(sudo)
  exec "${elevate[@]}" chroot --userspec="$user" "$merged" env -i HOME=/home/learner USER=learner \
    LOGNAME=learner PATH=/usr/local/bin:/usr/bin:/bin "$@"
}

fail() { echo "FAIL: $*" >&2; status=1; }
as_root install -d -m 1777 "$merged/tmp/.X11-unix"
# The root's Xvfb picks a free display and says which; the host's xdotool reaches it through
# the display's abstract socket, which a chroot shares.
as_user Xvfb -displayfd 1 -nolisten tcp -screen 0 1366x768x24 >"$work/display" 2>"$work/xvfb.log" &
xserver=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(head -1 "$work/display")
[ "$display" != ":" ] || { cat "$work/xvfb.log" >&2; exit 1; }

as_user DISPLAY="$display" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/home/learner/sound.raw \
  zerbavo >"$work/program.log" 2>&1 &
program=$!

# Each check waits up to half a minute: the first start of a cold root reads everything.
t0=$(date +%s%N)
since() { echo "$((($(date +%s%N) - t0) / 1000000)) ms"; }
window='' sounded='' results=''
deadline=$((SECONDS + 30))
while [ $SECONDS -lt $deadline ]; do
  [ -n "$window" ] || ! DISPLAY="$display" xdotool search --onlyvisible --name '^zerbavo$' >/dev/null 2>&1 || window=$(since)
  [ -n "$results" ] || ! as_root test -s "$home/.local/share/zerbavo/data/zerbavo.db" || results=$(since)
  # Signed 16-bit samples: the start-up clip is heard when one stands clearly out of silence.
  [ -n "$sounded" ] || ! as_root python3 -c '
import array, sys
data = open(sys.argv[1], "rb").read()
samples = array.array("h", data[:len(data) // 2 * 2])
sys.exit(0 if any(abs(s) > 1000 for s in samples) else 1)' "$home/sound.raw" 2>/dev/null || sounded=$(since)
  [ -n "$window" ] && [ -n "$sounded" ] && [ -n "$results" ] && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
echo "as the user learner on $display: window after ${window:-never}, start-up clip heard after" \
  "${sounded:-never}, results file after ${results:-never}"
[ -n "$window" ] || fail "no window named zerbavo on $display"
[ -n "$sounded" ] || fail "the start-up clip was not heard (SDL's disk output is silent)"
[ -n "$results" ] || fail "no results file under ~/.local/share/zerbavo"
as_root test -f "$home/.local/share/zerbavo/settings.ini" || fail "no settings file under ~/.local/share/zerbavo"
kill "$program" 2>/dev/null || fail "the program ended by itself: $(cat "$work/program.log")"
wait "$program" 2>/dev/null || true
program=
kill "$xserver" 2>/dev/null
wait "$xserver" 2>/dev/null || true
xserver=
[ $status -eq 0 ] || cat "$work/program.log" >&2

in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q zerbavo >"$work/purge.log" 2>&1 ||
  { cat "$work/purge.log" >&2; fail "apt-get purge failed"; }
left=$(while read -r f; do
  case $f in /usr/*) [ -e "$merged$f" ] && [ ! -d "$merged$f" ] && echo "$f" ;; esac
done <"$work/files"; find "$merged/usr" -iname '*zerbavo*' | sed "s|^$merged||")
[ -z "$left" ] || fail "left under /usr after the purge: $left"
[ -n "$left" ] || echo "purged: nothing of it left under /usr"

echo "clean-root test: $(($(seconds) - started)) s"
exit $status
