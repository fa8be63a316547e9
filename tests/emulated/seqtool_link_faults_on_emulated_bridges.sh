#!/usr/bin/env bash
# seqtool through the real driver on two emulated bridges (run under
# emulated_bridge --bridges 2, from the folder with the staged data): the
# demo program runs on the first module while a fault hits its bridge; seqtool
# ends with exit status 1 and a message that names the fault, and the second
# module still answers.
set -u
seqtool="$1"
scratch="$2"
fd="${EMULATED_BRIDGE_CONTROL:?run under emulated_bridge}"
fail() { echo "FAILED: $*" >&2; exit 1; }
ask() {
  echo "$1" >&"$fd"
  local answer
  read -r answer <&"$fd"
  [ "$answer" = ok ] || fail "$1: $answer"
}

# fault, what mends it, the words seqtool must print
cases=(
  "unplug 1|replug 1|the USB bridge was unplugged"
  "silent 1 on|silent 1 off|the bridge did not answer"
  "short 1 2||bytes short"
  "stall-out-always 1 on|stall-out-always 1 off|stalled a USB endpoint"
)
for c in "${cases[@]}"; do
  IFS='|' read -r fault mend words <<<"$c"
  "$seqtool" run demo/demo1.vxj --bridge EMU1A --timeout 120 >"$scratch/out" 2>"$scratch/err" &
  run=$!
  # The run polls the chip from its start: a fault any time during it is met.
  sleep 1
  ask "$fault"
  wait "$run"
  status=$?
  cat "$scratch/err"
  [ "$status" -eq 1 ] || fail "$fault: exit status $status, not 1"
  grep -q "seqtool run: the link to the module failed: .*$words" "$scratch/err" ||
    fail "$fault: the message does not say \"$words\""
  [ -n "$mend" ] && ask "$mend"
  "$seqtool" eeprom compare demo/demo1.vxj --bridge EMU2A >/dev/null 2>"$scratch/err2"
  [ $? -le 4 ] && ! grep -q "link to the module failed" "$scratch/err2" || fail "$fault: the second module was disturbed"
done
echo "passed"
