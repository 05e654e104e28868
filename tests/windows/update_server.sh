#!/bin/sh
# ctest's fixture for the Windows build's update tests: starts the native update test server
# in FOLDER and waits until it serves, or stops it.
#   update_server.sh start FOLDER SERVER    update_server.sh stop FOLDER
set -eu
folder=$2
case $1 in
start)
  rm -rf "$folder"
  mkdir -p "$folder"
  "$3" "$folder" </dev/null >"$folder/log" 2>&1 &
  echo $! >"$folder/pid"
  for _ in $(seq 200); do
    [ -f "$folder/address" ] && exit 0
    kill -0 "$(cat "$folder/pid")" 2>/dev/null || break
    sleep 0.1
  done
  echo "the update test server did not start:" >&2
  cat "$folder/log" >&2
  exit 1
  ;;
stop)
  # The server ends once its address is gone.
  rm -f "$folder/address"
  pid=$(cat "$folder/pid" 2>/dev/null || true)
  for _ in $(seq 100); do
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || exit 0
    sleep 0.1
  done
  kill "$pid"
  ;;
esac
