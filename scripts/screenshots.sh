#!/usr/bin/env bash
# Makes the screenshots of the user's guide (docs/images/*.png): starts
# seqstudio on the simulated module under Xvfb, opens each window through
# its menu with xdotool and captures the screen, trimmed to the windows.
# Run it again after a window changes, then look at the pictures.
#   scripts/screenshots.sh [DISPLAY_NUMBER]     (default 95)
cd "$(dirname "$0")/.."
source scripts/common.sh
install_missing_packages xvfb xauth xdotool imagemagick
[ -x build/bin/seqstudio ] || build_all
stage_data

display=:${1:-95}
out=$PWD/docs/images
mkdir -p "$out"
scratch=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1600x1000x24 -br -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display TMPDIR=$scratch
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null
sleep 1

# A fresh start folder, so the pictures show the program as a new user sees it.
program=$PWD/build/bin/seqstudio
start_program() { # LANGUAGE_LOCALE
  pkill_ours
  mkdir -p "$scratch/start"
  rm -f "$scratch/start/HXM5847.ini"
  (cd "$scratch/start" && LANG=$1 LC_ALL=$1 exec "$program" --simulate) >"$scratch/seqstudio.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  xdotool search --sync --onlyvisible --pid "$program_pid" --name . >/dev/null
  sleep 3   # chip search and first register reads
  focus_main
}
pkill_ours() {
  if [ -n "${program_pid:-}" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  program_pid=
}
main_window() { xdotool search --onlyvisible --pid "$program_pid" --name . | head -n1; }
focus_main() {
  local id
  id=$(main_window)
  xdotool mousemove --window "$id" 20 60 windowfocus --sync "$id" mousemove 1599 999 2>/dev/null
}
shot() { # NAME
  sleep 1.5
  import -window root "$scratch/raw.png"
  convert "$scratch/raw.png" -trim +repage "$out/$1.png"
  echo "docs/images/$1.png"
}
close_others() { # closes every window but the main one with Escape
  local id main
  main=$(main_window)
  for id in $(xdotool search --onlyvisible --pid "$program_pid" --name .); do
    [ "$id" = "$main" ] && continue
    xdotool mousemove --window "$id" 10 10 windowfocus --sync "$id" key Escape 2>/dev/null
  done
  sleep 0.5
  focus_main
}
open_menu() { # KEYS... (for example alt+t d)
  focus_main
  xdotool key --delay 300 "$@"
}

# name                  keys that open it from the main window
shots=(
  "tool-menu            alt+t"
  "pattern-designer     alt+t d"
  "program-window       alt+t e"
  "inching              alt+t m"
  "rsts-monitor         alt+t s"
  "rist-monitor         alt+t i"
  "port-monitor         alt+t p"
  "command-select       alt+t c"
  "version              alt+o v"
)

start_program C.UTF-8
shot main-window
for entry in "${shots[@]}"; do
  read -r name keys <<<"$entry"
  # shellcheck disable=SC2086
  open_menu $keys
  shot "$name"
  close_others
done

start_program ja_JP.UTF-8
shot main-window-ja
pkill_ours
