#!/usr/bin/env bash
# seqtool through the real driver on two emulated bridges (run under
# emulated_bridge --bridges 2, from the folder with the staged data):
#   list     both modules listed with serial and port
#   eeprom   the demo project written into both at once and verified, then
#            read back from each module's EEPROM file and compared
#   run      the demo program run on the first module until it halts
#   unplug   a run of a program that never halts, its module unplugged while
#            it runs: seqtool's own account of the lost link
set -u
seqtool="$1"
mode="$2"
scratch="$3"
fail() { echo "FAILED: $*" >&2; exit 1; }

case "$mode" in
  list)
    out=$("$seqtool" list) || fail "seqtool list exited $?"
    echo "$out"
    for want in '"description":"Dual RS232 A","in_use":false,"port":"1-1","serial":"EMU1A"' \
                '"description":"Dual RS232 A","in_use":false,"port":"1-2","serial":"EMU2A"' \
                '"description":"Dual RS232 B","in_use":false,"port":"1-1","serial":"EMU1B"'; do
      grep -qF "$want" <<<"$out" || fail "not listed: $want"
    done
    ;;
  eeprom)
    out=$("$seqtool" eeprom write demo/demo1.vxj --every-module --verify) || fail "eeprom write exited $?: $out"
    echo "$out"
    [ "$(grep -c '"result":"written"' <<<"$out")" = 2 ] || fail "not written on both modules"
    [ "$(grep -c '"verified":true' <<<"$out")" = 2 ] || fail "not verified on both modules"
    # In port order, as a person counts them.
    grep -o '"port":"1-[12]"' <<<"$out" | tr '\n' ' ' | grep -qx '"port":"1-1" "port":"1-2" ' ||
      fail "not in port order"
    for k in 1 2; do
      "$seqtool" eeprom read "$scratch/back$k.edt" --bridge "EMU${k}A" >/dev/null || fail "read back from EMU${k}A"
    done
    cmp -s "$scratch/back1.sdc" "$scratch/back2.sdc" || fail "the two modules hold different programs"
    ;;
  run)
    out=$("$seqtool" run demo/demo1.vxj --bridge EMU1A --timeout 120) || fail "seqtool run exited $?: $out"
    echo "$out"
    grep -q '"end": *"halt"' <<<"$out" || fail "the demo did not halt"
    ;;
  unplug)
    rm -rf "$scratch/endless" "$scratch/trace.txt"
    cp -R demo "$scratch/endless"
    printf ':L\nP1\nJMP L\n' >"$scratch/endless/demo1.vaz"
    LINKBRIDGE_TRACE="$scratch/trace.txt" "$seqtool" run "$scratch/endless/demo1.vxj" --bridge EMU1A \
      --timeout 120 >"$scratch/out" 2>"$scratch/err" &
    pid=$!
    # Under way once its service ticks fill the wire trace past the open and
    # the chip search.
    for _ in $(seq 1200); do
      [ "$(cat "$scratch/trace.txt" 2>/dev/null | wc -l)" -ge 600 ] && break
      sleep 0.05
    done
    echo "unplug 1" >&"$EMULATED_BRIDGE_CONTROL"
    read -r answer <&"$EMULATED_BRIDGE_CONTROL"
    [ "$answer" = ok ] || fail "unplug: $answer"
    wait "$pid"
    status=$?
    cat "$scratch/err"
    [ "$status" = 1 ] || fail "seqtool run exited $status"
    grep -q '"end": *"device-failure"' "$scratch/out" || fail "no device-failure in $(cat "$scratch/out")"
    grep -q "^seqtool run: the link to the module failed: the USB bridge was unplugged (while running demo1.vxj)" "$scratch/err" ||
      fail "not seqtool's words for the lost link"
    grep -q "^  done: the program ran [0-9]* ms" "$scratch/err" || fail "not what was done"
    grep -q "^  next: check the module's cable and power" "$scratch/err" || fail "not what to do next"
    ! grep -q "Initial" "$scratch/err" || fail "the window program's advice"
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
echo "passed"
