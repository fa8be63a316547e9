#!/usr/bin/env bash
# seqtool through the real driver on two emulated bridges (run under
# emulated_bridge --bridges 2, from the folder with the staged data):
#   list     both modules listed with serial and port
#   eeprom   the demo project written into both at once and verified, then
#            read back from each module's EEPROM file and compared
#   run      the demo program run on the first module until it halts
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
  *)
    fail "unknown mode $mode"
    ;;
esac
echo "passed"
