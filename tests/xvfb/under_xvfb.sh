#!/usr/bin/env bash
# Runs a command under a real X server of its own: Xvfb on a display it picks itself (so that
# tests run side by side never share or fight over one), DISPLAY set to it and Qt on its xcb
# platform. Exits with the command's status, or with 77 (the test counts as skipped) when no X
# server can be started on this machine.
set -u

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIPPED: no X server here: Xvfb is not installed (Debian package xvfb)"
  exit 77
fi

work="$(mktemp -d)"
server=""
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap finish EXIT

# -displayfd: the server chooses a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
display="$(head -n 1 "$work/display" 2>/dev/null)"
if [ -z "$display" ]; then
  echo "SKIPPED: Xvfb did not start:"
  cat "$work/xvfb.log"
  exit 77
fi

DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
