# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix threads, so std::thread works).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZERBAVO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZERBAVO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZERBAVO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZERBAVO_MINGW}-windres)
set(CMAKE_AR ${ZERBAVO_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZERBAVO_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# The prefix the dependency script built into (scripts/windows/build-deps.sh).
if(NOT DEFINED ZERBAVO_WINDOWS_PREFIX)
  set(ZERBAVO_WINDOWS_PREFIX $ENV{ZERBAVO_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${ZERBAVO_MINGW} ${ZERBAVO_WINDOWS_PREFIX})
set(CMAKE_PREFIX_PATH ${ZERBAVO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and test discovery run the .exe files through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Debian's mingw zlib ships an import library too; the static one keeps the program free of zlib1.dll.
# (CMAKE_FIND_LIBRARY_SUFFIXES cannot be set here: the Windows platform files override it.)
set(ZLIB_LIBRARY /usr/${ZERBAVO_MINGW}/lib/libz.a CACHE FILEPATH "static zlib")
set(ZLIB_INCLUDE_DIR /usr/${ZERBAVO_MINGW}/include CACHE PATH "")
