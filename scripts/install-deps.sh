#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run zerbavo.
# Cheap when everything is there already: apt is only asked for missing packages.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libwxgtk3.2-dev libgtk-3-dev
  libsdl2-dev libsdl2-mixer-dev
  libsqlitecpp-dev libsqlite3-dev sqlite3
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libicu-dev
  # The HTTPS server of the update tests; clang builds the fuzz targets.
  libcpp-httplib-dev clang
  libgtest-dev libgmock-dev libbenchmark-dev
  libspeechd-dev speech-dispatcher speech-dispatcher-espeak-ng
  espeak-ng sox libsox-fmt-all imagemagick
  # ImageMagick's Pango coder, which joins the Arabic caption of the keyboard picture.
  libmagickcore-6.q16-6-extra
  xvfb xauth xdotool locales fonts-dejavu-core
  # setxkbmap: the GUI tests type on the Arabic keyboard layout.
  x11-xkb-utils
  # The screen-reader tests: the accessibility bus and registry on a private session bus, read
  # through pyatspi; Orca itself for the scripted check of what it says.
  dbus dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0 orca
  # GTK's side of the accessibility bus, without which a window shows nothing to a reader.
  libatk-adaptor
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# An Arabic system locale, so the toolkit's Arabic locale can be set.
if ! locale -a 2>/dev/null | grep -qi '^ar_EG\.utf-\?8$'; then
  as_root sed -i 's/^# *\(ar_EG.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ar_EG.UTF-8 UTF-8' /etc/locale.gen || echo 'ar_EG.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen
fi
