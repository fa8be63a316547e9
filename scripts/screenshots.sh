#!/usr/bin/env bash
# Makes the screenshots of the user's guide (docs/images/*.png): starts
# seqstudio on the simulated module under Xvfb, opens each window through
# its menu with xdotool and captures the screen, trimmed to the windows.
# Run it again after a window changes, then look at the pictures.
#   scripts/screenshots.sh [DISPLAY_NUMBER]     (default 95)
cd "$(dirname "$0")/.."
source scripts/common.sh
install_missing_packages xvfb xauth xdotool x11-utils imagemagick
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

# A fresh start folder holding one project made of the examples, offered as
# the most recent project, so the windows show real patterns and a program.
program=$PWD/build/bin/seqstudio
examples=$PWD/data/examples
prepare_start_folder() { # LANGUAGE_NAME
  local start=$scratch/start project=$scratch/start/guide
  rm -rf "$start"
  mkdir -p "$project"
  cp "$examples/examples.edt" "$project/guide.edt"
  cp "$examples/repeat_loop.vaz" "$project/guide.vaz"
  {
    printf '%s\n' '###########################################' '  KVR48 Project file' \
      '   Software version : PCver 1.04' "   Language         : $1" '   date             : 2026.12.12' \
      '    (Please do not change this file.)' '###########################################' \
      "$project" guide '###########################################'
  } >"$project/guide.vxj"
  {
    for _ in $(seq 20); do echo hex; done
    printf '%s\n' "$1" 8938180 0 4229 "$project" guide.vxj - - - - - - - -
  } >"$start/HXM5847.ini"
}
start_program() { # LOCALE LANGUAGE_NAME
  pkill_ours
  prepare_start_folder "$2"
  (cd "$scratch/start" && LANG=$1 LC_ALL=$1 exec "$program" --simulate) >"$scratch/seqstudio.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  xdotool search --sync --onlyvisible --pid "$program_pid" --name . >/dev/null
  sleep 3   # chip search and first register reads
  focus_main
}
open_recent_project() {
  open_menu alt+f u Return
  sleep 1
  close_others
}
pkill_ours() {
  if [ -n "${program_pid:-}" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  program_pid=
}
toplevels() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$program_pid" --name .); do
    xwininfo -id "$id" | grep -q 'Override Redirect State: yes' || echo "$id"
  done
}
main_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$program_pid" --name .); do
    xwininfo -id "$id" | grep -q 'Override Redirect State: yes' || { echo "$id"; return; }
  done
}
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
# Open menus are override-redirect windows; a window shot that leaves one
# open hit a disabled or missing menu item.
open_menus() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$program_pid" --name . 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && echo "$id"
  done
}
close_others() { # closes menus, then every window but the main one, with Escape
  local id main
  for id in $(open_menus); do xdotool key Escape; sleep 0.3; done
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

start_program C.UTF-8 English
shot main-window
open_recent_project
for entry in "${shots[@]}"; do
  read -r name keys <<<"$entry"
  before=$(toplevels | wc -l)
  # shellcheck disable=SC2086
  open_menu $keys
  sleep 1
  if [ "$name" != tool-menu ] && [ -n "$(open_menus)" ]; then
    echo "skipped $name: its menu item is disabled or missing"
  elif [ "$name" != tool-menu ] && [ "$(toplevels | wc -l)" -le "$before" ]; then
    echo "skipped $name: no window opened"
  else
    shot "$name"
  fi
  close_others
done

start_program ja_JP.UTF-8 Japanese
shot main-window-ja
pkill_ours
