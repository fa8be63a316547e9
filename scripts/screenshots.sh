#!/usr/bin/env bash
# Makes the screenshots of the user's guide (docs/images/*.png): starts
# seqstudio on the simulated module under Xvfb, opens each window through
# its menu with xdotool and captures the screen, trimmed to the windows.
# Run it again after a window changes, then look at the pictures.
#   scripts/screenshots.sh [DISPLAY_NUMBER]     (default 915)
cd "$(dirname "$0")/.."
source scripts/common.sh
install_missing_packages xvfb xauth xdotool x11-utils imagemagick
[ -x build/bin/seqstudio ] || build_all
stage_data

display=:${1:-915}
# Never share another session's display: its windows would get our keys.
if [ -e "/tmp/.X${display#:}-lock" ]; then
  echo "display $display is in use; give a free display number" >&2
  exit 1
fi
out=$PWD/docs/images
mkdir -p "$out"
scratch=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1600x1000x24 -br -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display TMPDIR=$scratch
sleep 1
kill -0 "${pids[0]}" 2>/dev/null || { echo "Xvfb did not start on $display" >&2; exit 1; }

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
  sleep 2
  local id
  for id in $(open_menus); do xdotool key Escape; sleep 0.3; done
  focus_main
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
    xwininfo -id "$id" | grep 'Override Redirect State: yes' >/dev/null || echo "$id"
  done
}
main_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$program_pid" --name .); do
    xwininfo -id "$id" | grep 'Override Redirect State: yes' >/dev/null || { echo "$id"; return; }
  done
}
focus_main() {
  local id
  id=$(main_window)
  xdotool mousemove --window "$id" 20 60 windowfocus --sync "$id" mousemove 1599 999 2>/dev/null || true
}
shot() { # NAME [WINDOW_ID]: the window alone, or the screen trimmed to the windows
  sleep 1.5
  if [ -n "${2:-}" ]; then
    # Raised first: a capture shows what is on the screen, overlaps included.
    xdotool windowraise "$2" || true
    sleep 0.5
    import -window "$2" "$out/$1.png"
  else
    import -window root "$scratch/raw.png"
    convert "$scratch/raw.png" -trim +repage "$out/$1.png"
  fi
  echo "docs/images/$1.png"
}
# Open menus are override-redirect windows; a window shot that leaves one
# open hit a disabled or missing menu item.
open_menus() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$program_pid" --name . 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | grep 'Override Redirect State: yes' >/dev/null && echo "$id"
  done
}
open_menu() { # KEYS... (for example alt+t d), or click:X,Y[,2] on the main window
  local step id x y n
  focus_main
  for step in "$@"; do
    case $step in
      click:*)
        IFS=, read -r x y n <<<"${step#click:}"
        id=$(main_window)
        xdotool mousemove --window "$id" "$x" "$y" click --repeat "${n:-1}" --delay 150 1 || true
        sleep 0.5 ;;
      *) xdotool key "$step"; sleep 0.3 ;;
    esac
  done
}

# One shot a line: NAME | PROJECT | KEYS | THEN | TITLE
#   PROJECT  "project": open the example project first (the designer, program
#            and inching windows need one; opening it shows the designer and
#            the program window)
#   KEYS     keys, or clicks click:X,Y[,2] on the main window (a register's
#            name, then Detail), that open the window from the main window
#   THEN     keys for the window once it is open
#   TITLE    capture the visible window whose title matches, instead of the
#            window the keys opened
shots=(
  "tool-menu        |         | alt+t |  |"
  "pattern-designer | project |       |  | Design the data of pattern"
  "program-window   | project |       | alt+p a alt+p s alt+p s | [.]sdc"
  "inching          | project | alt+t m |  |"
  "rsts-monitor     |         | alt+t s |  |"
  "rist-monitor     |         | alt+t i |  |"
  "command-select   |         | alt+t c |  |"
  "version          |         | alt+o v |  |"
  "renv1-dialog     |         | click:35,57,2 click:320,213 |  |"
  "rmd-dialog       |         | click:35,255,2 click:320,213 |  |"
)

trim() { local v=$1; v=${v#"${v%%[![:space:]]*}"}; echo "${v%"${v##*[![:space:]]}"}"; }

# Each window gets a fresh program, so no window of an earlier shot is left
# on the screen (without a window manager only dialogs close on Escape).
start_program C.UTF-8 English
shot main-window
for entry in "${shots[@]}"; do
  IFS='|' read -r name project keys then_keys title <<<"$entry"
  name=$(trim "$name"); project=$(trim "$project"); title=$(trim "$title")
  start_program C.UTF-8 English
  [ "$project" = project ] && open_recent_project
  before=$(toplevels)
  # shellcheck disable=SC2086
  [ -n "$(trim "$keys")" ] && open_menu $keys
  sleep 1
  if [ -n "$title" ]; then
    opened=
    for id in $(toplevels); do
      xdotool getwindowname "$id" | grep -- "$title" >/dev/null && { opened=$id; break; }
    done
  else
    opened=$(toplevels | grep -vxF "$before" | tail -n1 || true)
  fi
  if [ "$name" = tool-menu ]; then
    shot "$name"
  elif [ -n "$(open_menus)" ]; then
    echo "skipped $name: its menu item is disabled or missing"
  elif [ -z "$opened" ]; then
    echo "skipped $name: no window opened"
  else
    if [ -n "$(trim "$then_keys")" ]; then
      xdotool mousemove --window "$opened" 5 5 windowfocus --sync "$opened" mousemove 1599 999 || true
      # shellcheck disable=SC2086
      xdotool key --delay 400 $then_keys || true
    fi
    shot "$name" "$opened"
  fi
done

start_program ja_JP.UTF-8 Japanese
shot main-window-ja
pkill_ours
