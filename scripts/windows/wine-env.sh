# Sourced by the Windows leg: a headless Wine prefix of its own for running the cross-built
# programs. Set WINEPREFIX before sourcing it.
: "${WINEPREFIX:?}"
export WINEPREFIX
export WINEDEBUG=-all
# Never offer to install Wine's Mono or Gecko.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The Windows user has an Arabic name, so every test runs under a profile path (and APPDATA)
# that the ANSI code page cannot hold.
export USER=أحمد LOGNAME=أحمد
# Tells the tests where they run (test::under_wine).
export ZERBAVO_UNDER_WINE=1
# Wine's own sound output has no device here; SDL writes to a file instead.
export SDL_AUDIODRIVER=disk

# The prefix is made afresh whenever this file changes.
ready=$WINEPREFIX/.zerbavo-ready-$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-16)
if [ ! -f "$ready" ]; then
  rm -rf "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  # Wine's UI fonts have no Arabic glyphs; the program asks for Segoe UI, which Windows has
  # with Arabic, and here DejaVu Sans stands in for it.
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /t REG_SZ /d 'DejaVu Sans' /f >/dev/null 2>&1
  # A crash ends the program at once, with its failure status, instead of waiting in a debugger.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null 2>&1
  wineserver -w
  touch "$ready"
fi
