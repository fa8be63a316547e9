#!/usr/bin/env bash
# Starts the built seqstudio on the simulated module, offscreen, in a scratch
# folder, and lets it close itself. Fails on an exit status other than 0 (a
# crash, a sanitizer's report, a leak), a hang, a Qt connection or layout
# warning, or a close that did not go through the normal path (no settings
# file). Under ./test.sh --sanitize this runs the real executable, with every
# window the main window creates, under AddressSanitizer and UBSan.
# Arguments: SEQSTUDIO
set -uo pipefail
program=$(realpath "$1")

# How the program is driven. Today: start-up, USB and chip search on the
# simulated module, polling, then the same close as File > Exit.
drive_args=(--report-startup-time)
drive_done="start-up complete"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The single-instance lock lives in the temporary folder: a folder of its own
# keeps a seqstudio started elsewhere on this machine from stopping this one.
(cd "$scratch" && TMPDIR=$scratch QT_QPA_PLATFORM=offscreen \
    timeout -k 5 120 "$program" --simulate "${drive_args[@]}" >"$scratch/out" 2>"$scratch/err")
status=$?
[ "$status" -eq 124 ] && fail "seqstudio did not end within 120 s"
[ "$status" -ne 0 ] && fail "seqstudio exit status $status"
grep -q "$drive_done" "$scratch/out" || fail "no \"$drive_done\" line"
[ -f "$scratch/HXM5847.ini" ] || fail "no settings file written on close"
if grep -E "QObject::connect|QLayout|QWidget::|runtime error:|Sanitizer" "$scratch/err" >/dev/null; then
    fail "warnings or sanitizer reports on standard error"
fi
if [ "$failures" -ne 0 ]; then
    echo "---- standard output" >&2
    cat "$scratch/out" >&2
    echo "---- standard error" >&2
    cat "$scratch/err" >&2
    exit 1
fi
cat "$scratch/out"
