#!/usr/bin/env bash
# Makes the screenshots of the user's guides, English (docs/images/*.png)
# and Japanese (docs/images/ja/*.png): starts seqstudio on the simulated
# module under Xvfb, opens each window through its menu with xdotool and
# captures it (or the screen, trimmed to the windows).
# Run it again after a window changes, then look at the pictures.
#   scripts/screenshots.sh [DISPLAY_NUMBER [NAME...]]
# DISPLAY_NUMBER defaults to 915; NAMEs (for example motion-timeline) make
# only those shots, in both languages.
cd "$(dirname "$0")/.."
source scripts/common.sh
install_missing_packages xvfb xauth xdotool x11-utils imagemagick
[ -x build/bin/seqstudio ] || build_all
stage_data

display=:${1:-915}
shift || true
only=("$@")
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

# Runs THEN steps in a window: keys, click:X,Y[,2] inside the window, or
# sleep:SECONDS.
then_steps() { # WINDOW_ID STEPS...
  local id=$1 step x y n
  shift
  # Raised first: windows opened together may lie on top of each other.
  xdotool windowraise "$id" || true
  xdotool mousemove --window "$id" 5 5 windowfocus --sync "$id" mousemove 1599 999 || true
  for step in "$@"; do
    case $step in
      sleep:*) sleep "${step#sleep:}" ;;
      click:*)
        IFS=, read -r x y n <<<"${step#click:}"
        xdotool mousemove --window "$id" "$x" "$y" click --repeat "${n:-1}" --delay 150 1 || true
        sleep 0.5 ;;
      *) xdotool key "$step" || true; sleep 0.4 ;;
    esac
  done
}

# One shot a line: NAME | PROJECT | KEYS | THEN | TITLE
#   PROJECT  "project": open the example project first (the designer, program
#            and inching windows need one; opening it shows the designer and
#            the program window)
#   KEYS     keys, or clicks click:X,Y[,2] on the main window (a register's
#            name, then Detail), that open the window from the main window;
#            English and Japanese forms separated by "~" where they differ
#            (the Japanese window's rows are taller)
#   THEN     steps (keys, click:X,Y inside the window, sleep:S) for the
#            window once it is open, English~Japanese where they differ; a
#            window they open is captured instead
#   TITLE    the visible window whose title matches takes the THEN steps or
#            is captured, instead of the window the keys opened; English and
#            Japanese titles separated by "~"
shots=(
  "tool-menu        |         | alt+t |  |"
  "pattern-designer | project |       |  | Design the data of pattern"
  "program-window   | project |       | alt+p a alt+p s alt+p s | [.]sdc"
  "inching          | project | alt+t m |  |"
  "rsts-monitor     |         | alt+t s |  |"
  "rist-monitor     |         | alt+t i |  |"
  "command-select   |         | alt+t c |  |"
  "version          |         | alt+o v |  |"
  "renv1-dialog     |         | click:35,57,2 click:320,213~click:35,66,2 click:317,236 |  |"
  "rmd-dialog       |         | click:35,255,2 click:320,213~click:35,289,2 click:317,236 |  |"
  "renv2-dialog     |         | click:35,39,2 click:320,213~click:35,45,2 click:317,236 |  |"
  "rmg-dialog       |         | click:35,147,2 click:320,213~click:35,167,2 click:317,236 |  |"
  "rcom-dialog      |         | click:35,273,2 click:320,213~click:35,309,2 click:317,236 |  |"
  "riop-dialog      |         | click:205,75,2 click:320,213~click:205,86,2 click:317,236 |  |"
  "new-project      |         | alt+f n |  |"
  "load-project     |         | alt+f y |  |"
  "pattern-environment | project |    | alt+s s | Design the data of pattern"
  "pattern-select   | project |       | click:372,38~click:349,45 | Design the data of pattern"
  "program-find     | project |       | ctrl+f | [.]sdc"
  "register-viewer  | project |       | alt+t v | [.]sdc"
  "motion-timeline  |         | click:227,10 Down Return~click:250,12 Down Return | alt+p a F5 sleep:12 alt+t m | [.]sdc"
)

trim() { local v=$1; v=${v#"${v%%[![:space:]]*}"}; echo "${v%"${v##*[![:space:]]}"}"; }

# Every shot of one language, each with a fresh program, so no window of an
# earlier shot is left on the screen (without a window manager only dialogs
# close on Escape).
shoot_language() { # LOCALE LANGUAGE_NAME FOLDER_PREFIX
  local locale=$1 language=$2 prefix=$3 entry name project keys then_keys title opened before after id
  if [ ${#only[@]} -eq 0 ]; then
    start_program "$locale" "$language"
    shot "${prefix}main-window"
  fi
  for entry in "${shots[@]}"; do
    IFS='|' read -r name project keys then_keys title <<<"$entry"
    name=$(trim "$name"); project=$(trim "$project"); title=$(trim "$title")
    if [ ${#only[@]} -gt 0 ] && ! printf '%s\n' "${only[@]}" | grep -qxF "$name"; then continue; fi
    if [ "$language" = Japanese ]; then
      title=${title#*~} keys=${keys#*~} then_keys=${then_keys#*~}
    else
      title=${title%~*} keys=${keys%~*} then_keys=${then_keys%~*}
    fi
    start_program "$locale" "$language"
    [ "$project" = project ] && open_recent_project
    before=$(toplevels)
    # shellcheck disable=SC2086
    [ -n "$(trim "$keys")" ] && open_menu $keys
    sleep 1
    opened=
    if [ -n "$title" ]; then
      for id in $(toplevels); do
        xdotool getwindowname "$id" | grep -- "$title" >/dev/null && { opened=$id; break; }
      done
    else
      opened=$(toplevels | grep -vxF "$before" | tail -n1 || true)
    fi
    if [ "$name" = tool-menu ]; then
      shot "$prefix$name"
    elif [ -n "$(open_menus)" ]; then
      echo "skipped $prefix$name: its menu item is disabled or missing"
    elif [ -z "$opened" ]; then
      echo "skipped $prefix$name: no window opened"
    else
      if [ -n "$(trim "$then_keys")" ]; then
        before=$(toplevels)
        # shellcheck disable=SC2086
        then_steps "$opened" $then_keys
        sleep 1
        after=$(toplevels | grep -vxF "$before" | tail -n1 || true)
        [ -n "$after" ] && opened=$after
      fi
      shot "$prefix$name" "$opened"
    fi
  done
}

mkdir -p "$out/ja"
shoot_language C.UTF-8 English ""
shoot_language ja_JP.UTF-8 Japanese ja/
# The English guide shows the main window in Japanese once.
[ ${#only[@]} -eq 0 ] && cp "$out/ja/main-window.png" "$out/main-window-ja.png"
pkill_ours
