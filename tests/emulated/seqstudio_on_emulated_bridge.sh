#!/usr/bin/env bash
# seqstudio on emulated USB bridges, without --simulate, offscreen, driven by
# the test drive (tests/start_and_close/seqstudio_test_drive.cpp):
# - emulated-unplug (one bridge, the default): checks that the status line
#   names the bridge and the registers are polled, unplugs the bridge, waits
#   for the lost-link message, plugs it in again and reconnects through
#   Tool > Search USB target, polls again and ends with File > Exit;
# - emulated-two-modules (two bridges): chooses the first module, unplugs it,
#   checks that Search USB target asks before it takes the second, and returns
#   to the first through Tool > "Choose module..." once it is back.
# Runs in a scratch folder (settings and the single-instance lock stay there,
# beside a copy of the demo project). Exit 77 when umockdev cannot run here.
# Arguments: EMULATED_BRIDGE SEQSTUDIO_TEST_DRIVE (built beside the staged data) [DRIVE]
set -uo pipefail
runner=$(realpath "$1")
drive=$(realpath "$2")
drive_name=${3:-emulated-unplug}
case "$drive_name" in
    emulated-unplug) bridges=1; last_step="polling again; exiting" ;;
    emulated-two-modules) bridges=2; last_step="back on the chosen module; exiting" ;;
    *) echo "unknown drive $drive_name" >&2; exit 2 ;;
esac
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The start folder holds a copy of the demo project, as a user's would.
if ! cp -r "$(dirname "$drive")/demo.txt" "$(dirname "$drive")/demo" "$scratch/"; then
    echo "FAIL: the demo project is not beside the program (stage the data)" >&2
    exit 1
fi

(cd "$scratch" && env TMPDIR="$scratch" QT_QPA_PLATFORM=offscreen \
    timeout -k 5 200 "$runner" --bridges "$bridges" -- "$drive" --drive "$drive_name" >"$scratch/out" 2>"$scratch/err")
status=$?
if [ "$status" -eq 77 ]; then
    cat "$scratch/out"
    exit 77
fi
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
[ "$status" -eq 124 ] && fail "seqstudio did not end within 200 s"
[ "$status" -ne 0 ] && fail "exit status $status"
grep -q "$last_step" "$scratch/out" || fail "the drive did not reach File > Exit"
[ -f "$scratch/HXM5847.ini" ] || fail "no settings file written on close"
if grep -E "QObject::connect|QLayout|QWidget::|runtime error:|Sanitizer|test drive failed" "$scratch/err" >/dev/null; then
    fail "warnings, sanitizer reports or a failed step on standard error"
fi
cat "$scratch/out"
if [ "$failed" -ne 0 ]; then
    echo "---- standard error" >&2
    cat "$scratch/err" >&2
    exit 1
fi
