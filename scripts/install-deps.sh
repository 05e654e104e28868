#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run zerbavo.
# Cheap when everything is there already: apt is only asked for missing packages.
set -euo pipefail
# The clips have Arabic file names: read them alike whatever the caller's locale.
export LC_ALL=C.UTF-8

packages=(
  build-essential cmake ninja-build pkg-config git
  libwxgtk3.2-dev libgtk-3-dev libx11-dev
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
  # The Windows leg: the cross compiler, Wine to run the results, the installer maker, and what
  # building the libraries from Debian's source packages needs (scripts/windows/build-deps.sh).
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  wine wine64 nsis nasm tcl dpkg-dev
  # The installer tests sign a stand-in installer with a certificate made at test time.
  openssl osslsigncode
  # The Debian package: checked by lintian, installed into a clean root made by debootstrap.
  lintian debootstrap
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "installing packages needs root: run this as root, or install sudo" >&2
    exit 1
  fi
}

# Source packages for the Windows leg: a deb-src entry for each deb entry of the machine, copied
# from it so that no mirror is named here.
update=false
if ! grep -Eqs '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/*; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      as_root tee /etc/apt/sources.list.d/zerbavo-src.sources >/dev/null
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
      as_root tee /etc/apt/sources.list.d/zerbavo-src.list >/dev/null
  fi
  update=true
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || $update; then
  as_root apt-get -o DPkg::Lock::Timeout=600 update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
fi

# An Arabic system locale, so the toolkit's Arabic locale can be set.
if ! locale -a 2>/dev/null | grep -qi '^ar_EG\.utf-\?8$'; then
  as_root sed -i 's/^# *\(ar_EG.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ar_EG.UTF-8 UTF-8' /etc/locale.gen || echo 'ar_EG.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen
fi
