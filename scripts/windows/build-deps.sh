#!/usr/bin/env bash
# Cross-builds zerbavo's dependencies for 64-bit Windows from Debian's source packages,
# all static, into a per-machine prefix outside the repository:
#   $ZERBAVO_WINDOWS_CACHE/prefix-<key>   (default cache: /var/cache/zerbavo-windows)
# The key is a hash of this script, the toolchain file, the ICU data list and the cross
# compiler's package versions, so a clean clone reuses the prefix and a changed recipe
# builds a new one. The configuration files inside the prefix hold its absolute path,
# which is why it is built in place and never moved.
#
#   build-deps.sh             build the prefix unless it is complete; print its path last
#   build-deps.sh --prefix    only print the prefix path
#   build-deps.sh STEP...     (re)build single steps into the prefix, for work on the recipe
#
# Needs the packages and the deb-src entry that scripts/install-deps.sh sets up.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache=${ZERBAVO_WINDOWS_CACHE:-/var/cache/zerbavo-windows}
host=x86_64-w64-mingw32
mingw_sys=/usr/$host
toolchain=$here/toolchain.cmake
icu_keep=$here/icu-data.txt
# The machine is shared: stay well below its core count.
jobs=${ZERBAVO_WINDOWS_JOBS:-$(($(nproc) < 6 ? $(nproc) : 6))}

key=$({
  cat "$0" "$toolchain" "$icu_keep"
  dpkg-query -W -f='${Package}=${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev
} | sha256sum | cut -c1-16)
prefix=${ZERBAVO_WINDOWS_PREFIX:-$cache/prefix-$key}
if [ "${1:-}" = --prefix ]; then
  echo "$prefix"
  exit 0
fi

work=$cache/work
src=$work/src     # downloaded source packages, kept across keys
x=$work/x-$key    # unpacked, patched sources
build=$work/build-$key
logs=$work/logs-$key
mkdir -p "$src" "$x" "$build" "$logs" "$prefix"

# Only the cross .pc files count, never the build machine's.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$mingw_sys/lib/pkgconfig
unset PKG_CONFIG_PATH || true

cmake_common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZERBAVO_WINDOWS_PREFIX="$prefix"
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF)
zlib_args=(-DZLIB_LIBRARY="$mingw_sys/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw_sys/include")

# Downloads a source package (the newest version the mirror really has) and unpacks it
# with Debian's patches applied; prints the unpacked folder.
fetch() {
  local pkg=$1 v dsc dir
  dsc=$(ls "$src/${pkg}"_*.dsc 2>/dev/null | sort -V | tail -1 || true)
  if [ -z "$dsc" ]; then
    for v in $(apt-cache showsrc "$pkg" | awk '/^Version:/{print $2}' | sort -rVu); do
      # A mirror may list a version whose files it no longer has: try the next older one.
      if (cd "$src" && apt-get source --download-only "$pkg=$v" >>"$logs/fetch.log" 2>&1); then break; fi
    done
    dsc=$(ls "$src/${pkg}"_*.dsc | sort -V | tail -1)
  fi
  dir=$x/$(basename "$dsc" .dsc)
  [ -d "$dir" ] || dpkg-source --no-check -x "$dsc" "$dir" >>"$logs/fetch.log" 2>&1
  echo "$dir"
}

cmake_step() { # name source-dir cmake-options...
  local name=$1 s=$2
  shift 2
  rm -rf "${build:?}/$name"
  cmake -S "$s" -B "$build/$name" "${cmake_common[@]}" "$@"
  cmake --build "$build/$name" -j "$jobs"
  cmake --install "$build/$name"
}

step_jpeg() {
  cmake_step jpeg "$(fetch libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
}

step_png() {
  cmake_step png "$(fetch libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON "${zlib_args[@]}"
}

step_wx() {
  local s
  s=$(fetch wxwidgets3.2)
  rm -rf "$build/wx"
  mkdir -p "$build/wx"
  cd "$build/wx"
  # Debian's tarball has no bundled jpeg/png/zlib/expat: the system ones are the cross-built ones.
  "$s/configure" --host=$host --build=x86_64-linux-gnu --prefix="$prefix" \
    CC=$host-gcc-posix CXX=$host-g++-posix \
    CPPFLAGS="-I$prefix/include -I$mingw_sys/include" LDFLAGS="-L$prefix/lib" \
    --with-msw --disable-shared --disable-debug_flag --enable-unicode \
    --with-libjpeg=sys --with-libpng=sys --with-zlib=sys \
    --without-libtiff --without-expat --without-liblzma --without-opengl \
    --with-regex=builtin --enable-accessibility \
    --disable-xrc --disable-html --disable-richtext --disable-aui \
    --disable-propgrid --disable-ribbon --disable-stc --disable-webview \
    --disable-mediactrl --disable-tests
  make -j"$jobs"
  make install
}

step_sdl2() {
  local s
  s=$(fetch libsdl2)
  # SDL shares no file it writes, so nothing could read the disk audio driver's output while
  # it plays, as the tests do; reading alongside is harmless to the writer.
  sed -i 's/(w_right) ? 0 : FILE_SHARE_READ/FILE_SHARE_READ/' "$s/src/file/SDL_rwops.c"
  grep -q '^ *FILE_SHARE_READ, NULL,' "$s/src/file/SDL_rwops.c"
  cmake_step sdl2 "$s" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
}

step_sdl2_mixer() {
  cmake_step sdl2_mixer "$(fetch libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_VORBIS=STB \
    -DSDL2MIXER_FLAC=ON -DSDL2MIXER_FLAC_LIBFLAC=OFF -DSDL2MIXER_FLAC_DRFLAC=ON \
    -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF
}

step_sqlite() {
  # The amalgamation is generated natively (needs tclsh), then compiled for Windows.
  local s ver
  s=$(fetch sqlite3)
  rm -rf "$build/sqlite"
  mkdir -p "$build/sqlite"
  cd "$build/sqlite"
  "$s/configure" --disable-tcl >/dev/null
  make sqlite3.c sqlite3.h
  # SQLiteCpp calls sqlite3_column_origin_name, which only exists with column metadata.
  $host-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA \
    -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_JSON1 -DSQLITE_ENABLE_RTREE -c sqlite3.c -o sqlite3.o
  $host-gcc-ar-posix rcs libsqlite3.a sqlite3.o
  install -D -m644 sqlite3.h "$prefix/include/sqlite3.h"
  install -D -m644 "$s/src/sqlite3ext.h" "$prefix/include/sqlite3ext.h"
  install -D -m644 libsqlite3.a "$prefix/lib/libsqlite3.a"
  ver=$(cat "$s/VERSION")
  mkdir -p "$prefix/lib/pkgconfig"
  cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: SQLite
Description: SQL database engine (static, mingw)
Version: $ver
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF
}

step_sqlitecpp() {
  # Debian's tarball also carries a sqlite3.c; the one built above is used instead.
  cmake_step sqlitecpp "$(fetch sqlitecpp)" -DSQLITECPP_INTERNAL_SQLITE=OFF \
    -DSQLITECPP_RUN_CPPLINT=OFF -DSQLITECPP_RUN_CPPCHECK=OFF -DSQLITECPP_BUILD_TESTS=OFF \
    -DSQLITECPP_BUILD_EXAMPLES=OFF -DSQLite3_INCLUDE_DIR="$prefix/include" \
    -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.a"
}

step_curl() {
  # Schannel: Windows' own TLS and certificate store, so no OpenSSL to ship.
  cmake_step curl "$(fetch curl)" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_STATICLIB=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_WINDOWS_SSPI=ON \
    -DCURL_ZLIB=ON "${zlib_args[@]}" -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_WIN32_IDN=ON -DCURL_DISABLE_LDAP=ON -DENABLE_UNICODE=ON -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF
}

step_icu() {
  # The cross build needs a native ICU build tree for its data tools.
  local s native=$build/icu-native dat full all keep
  s=$(fetch icu)
  if [ ! -f "$native/.done" ]; then
    rm -rf "$native"
    mkdir -p "$native"
    (cd "$native" && "$s/source/configure" --disable-tests --disable-samples \
      --disable-extras --disable-icuio --disable-layoutex >/dev/null && make -j"$jobs")
    touch "$native/.done"
  fi
  # Trim the prebuilt data archive to the items the program uses (the source tarball has no
  # data sources for ICU's own filter, so the archive is filtered with icupkg).
  dat=$(ls "$s"/source/data/in/icudt*l.dat)
  # icupkg wants the archive under its package name, hence a folder for the untrimmed copy.
  full=$build/icu-full/$(basename "$dat")
  mkdir -p "$build/icu-full"
  [ -f "$full" ] || cp "$dat" "$full"
  all=$build/icu-items.txt
  keep=$build/icu-keep.txt
  local icupkg=(env LD_LIBRARY_PATH="$native/lib:$native/stubdata" "$native/bin/icupkg")
  "${icupkg[@]}" -l "$full" | sort >"$all"
  grep -v '^#' "$icu_keep" | grep -Ev '^$' | grep -Ef - "$all" >"$keep"
  comm -23 "$all" "$keep" >"$build/icu-drop.txt"
  # The break rules name the dictionaries of other scripts; without them those scripts break
  # at the rules' fallback.
  "${icupkg[@]}" --ignore-deps -r "$build/icu-drop.txt" "$full" "$dat"
  echo "ICU data: kept $(wc -l <"$keep") of $(wc -l <"$all") items, $(stat -c %s "$dat") bytes"

  # ICU 72's mh-mingw64 leaves the static "s" prefix off these library names, so the cross
  # tools fail to link (-licuuc).
  sed -i -E 's/^(ICULIBS_(DT|I18N|IO|UC|TOOLUTIL)="-l)\$\(ICUPREFIX\)/\1$(STATIC_PREFIX_WHEN_USED)$(ICUPREFIX)/' \
    "$s/source/config/mh-mingw64"
  rm -rf "$build/icu-cross"
  mkdir -p "$build/icu-cross"
  cd "$build/icu-cross"
  "$s/source/configure" --host=$host --build=x86_64-linux-gnu --prefix="$prefix" \
    CC=$host-gcc-posix CXX=$host-g++-posix \
    --with-cross-build="$native" --enable-static --disable-shared \
    --disable-tests --disable-samples --disable-extras --disable-layoutex \
    --with-data-packaging=static
  make -j"$jobs"
  make install
  # It installs the real data library as bin/sicudt.a and leaves a stub as lib/libsicudt.a.
  install -m644 "$build/icu-cross/lib/sicudt.a" "$prefix/lib/libsicudt.a"
  rm -f "$prefix/bin/sicudt.a"
  # Plain -licuuc (FindICU, the .pc files) must find the static libraries.
  local l
  for l in dt in io uc tu; do
    [ ! -f "$prefix/lib/libsicu$l.a" ] || ln -sf "libsicu$l.a" "$prefix/lib/libicu$l.a"
  done
}

step_json() {
  cmake_step json "$(fetch nlohmann-json3)" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

step_gtest() {
  cmake_step gtest "$(fetch googletest)" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
}

run_step() {
  local st=$1 t0 rc
  t0=$(date +%s)
  echo ">>> $st (log: $logs/$st.log)" >&2
  set +e
  (set -e; "step_$st") >"$logs/$st.log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    echo "!!! step $st failed, see $logs/$st.log" >&2
    tail -30 "$logs/$st.log" >&2
    return 1
  fi
  echo "$st $(($(date +%s) - t0)) s" | tee -a "$logs/timings.txt" >&2
}

if [ $# -gt 0 ]; then
  for st in "$@"; do run_step "$st"; done
  exit 0
fi

# One build per prefix at a time: a second caller waits and then finds it complete.
exec 8>"$cache/lock-$key"
flock 8
if [ ! -f "$prefix/MANIFEST.txt" ]; then
  t0=$(date +%s)
  for st in jpeg png wx sdl2 sdl2_mixer sqlite sqlitecpp curl icu json gtest; do
    run_step "$st" || { rm -rf "${prefix:?}"; exit 1; }
  done
  {
    echo "built $(date -u +%FT%TZ) in $(($(date +%s) - t0)) s with $jobs jobs"
    $host-g++-posix --version | head -1
    (cd "$src" && ls ./*.dsc | xargs -n1 basename)
  } >"$prefix/MANIFEST.txt"
  # The unpacked sources and build trees take over a gigabyte; the downloads stay.
  rm -rf "$x" "$build"
fi
echo "$prefix"
