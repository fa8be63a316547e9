#!/usr/bin/env bash
# Starts the built seqstudio on the simulated module, offscreen, in a scratch
# folder, and lets it close itself, or ends it with SIGTERM and SIGINT; the
# same program with the test driver attached (seqstudio_test_drive) goes
# through every window. Fails on an exit status other than 0 (a crash, a
# sanitizer's report, a leak, a step of the drive that did not finish), a
# hang, a Qt connection or layout warning, or a close that did not go through
# the normal path (no settings file). Under ./test.sh --sanitize this runs the
# real executables, with every window the main window creates, under
# AddressSanitizer and UBSan.
# Arguments: SEQSTUDIO SEQSTUDIO_TEST_DRIVE (both built beside the staged data)
set -uo pipefail
program=$(realpath "$1")
drive=$(realpath "$2")
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run NAME PROGRAM DONE-LINE [ENVIRONMENT...] -- [ARGUMENTS...]: one start in a
# fresh scratch folder holding a copy of the demo project, so that the demo's
# files beside the program are never written.
run() {
    local name="$1" executable="$2" done_line="$3"
    shift 3
    local env=()
    while [ "$1" != "--" ]; do env+=("$1"); shift; done
    shift
    local scratch
    scratch=$(mktemp -d)
    if ! cp -r "$(dirname "$executable")/demo.txt" "$(dirname "$executable")/demo" "$scratch/"; then
        fail "$name: the demo project is not beside the program (stage the data)"
        rm -rf "$scratch"
        return
    fi
    # The single-instance lock lives in the temporary folder: a folder of its
    # own keeps a seqstudio started elsewhere on this machine from stopping this one.
    (cd "$scratch" && env TMPDIR="$scratch" QT_QPA_PLATFORM=offscreen "${env[@]}" \
        timeout -k 5 120 "$executable" --simulate "$@" >"$scratch/out" 2>"$scratch/err")
    local status=$? before=$failures
    [ "$status" -eq 124 ] && fail "$name: seqstudio did not end within 120 s"
    [ "$status" -ne 0 ] && fail "$name: seqstudio exit status $status"
    grep -q "$done_line" "$scratch/out" || fail "$name: no \"$done_line\" line"
    [ -f "$scratch/HXM5847.ini" ] || fail "$name: no settings file written on close"
    if grep -E "QObject::connect|QLayout|QWidget::|runtime error:|Sanitizer|test drive failed" \
        "$scratch/err" >/dev/null; then
        fail "$name: warnings, sanitizer reports or a failed step on standard error"
    fi
    # The demo's copy may change; it must still be whole (no empty file).
    if find "$scratch/demo" -type f -empty | grep -q .; then
        fail "$name: an empty file in the demo project"
    fi
    if [ "$failures" -ne "$before" ]; then
        echo "---- $name: standard output" >&2
        cat "$scratch/out" >&2
        echo "---- $name: standard error" >&2
        cat "$scratch/err" >&2
    else
        cat "$scratch/out"
    fi
    rm -rf "$scratch"
}

# Start-up, USB and chip search on the simulated module, polling, then the
# same close as File > Exit.
run start-up "$program" "start-up complete" -- --report-startup-time
# Every window through its menu item, the designer's execute until the chip
# has moved and stopped, then File > Exit.
run all-windows "$drive" "the chip moved and stopped; exiting" --

# Ctrl+C or a polite kill while the program runs closes it as File > Exit
# does: exit status 0 and the settings written.
terminate() {
    local signal="$1" scratch status
    scratch=$(mktemp -d)
    (cd "$scratch" && TMPDIR="$scratch" QT_QPA_PLATFORM=offscreen \
        exec "$program" --simulate >"$scratch/out" 2>"$scratch/err") &
    local pid=$!
    # Running its event loop once the start-up has opened the simulated module.
    for _ in $(seq 600); do
        [ -e "$scratch/simulated-module.eeprom.lock" ] && break
        sleep 0.1
    done
    sleep 1
    kill "-$signal" "$pid"
    (sleep 60 && kill -KILL "$pid" 2>/dev/null) &
    local watchdog=$!
    wait "$pid"
    status=$?
    kill "$watchdog" 2>/dev/null
    wait "$watchdog" 2>/dev/null
    [ "$status" -eq 0 ] || fail "$signal: seqstudio exit status $status"
    [ -f "$scratch/HXM5847.ini" ] || fail "$signal: no settings file written on close"
    if grep -E "runtime error:|Sanitizer" "$scratch/err" >/dev/null; then
        fail "$signal: sanitizer reports on standard error"
        cat "$scratch/err" >&2
    fi
    rm -rf "$scratch"
}
terminate TERM
terminate INT

[ "$failures" -eq 0 ] || exit 1
