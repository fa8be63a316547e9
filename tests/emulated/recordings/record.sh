#!/usr/bin/env bash
# Makes the recordings of this folder again on the emulated bridge:
#   tests/emulated/recordings/record.sh [BUILD_FOLDER [NAME...]]
# (default: build, every recording; NAMEs make only those again)
# BUILD_FOLDER holds a build with emulated_bridge, link_steps and seqtool and
# the staged data (scripts/common.sh's build_all). Every line of
# recordings.txt runs under `emulated_bridge --record NAME.pcapng`, what it
# prints (both streams) kept as NAME.out; emulated-bridge.umockdev
# describes the bridge for `umockdev-run -d`. The module's EEPROM first receives the demo project
# (not recorded), so that an EEPROM read has something to show. The bridge
# keeps USB time (--usb-timing) as a real one does: an answer waits for the
# latency timer or a send-immediate, so reads that come back with the two
# status bytes alone are part of the recordings, as they are on a module.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../../build}" && pwd)
shift $(($# > 0 ? 1 : 0))
only=" $* "
cd "$build/bin"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

./emulated_bridge --eeprom-dir "$scratch" --describe "$here/emulated-bridge.umockdev" -- \
    ./seqtool eeprom write demo/demo1.vxj --bridge EMU1A >/dev/null 2>&1
while read -r name program arguments; do
    case "$name" in '' | '#'*) continue ;; esac
    [ $# -eq 0 ] || [[ $only == *" $name "* ]] || continue
    # shellcheck disable=SC2086 # the arguments are words without quotes
    if ! ./emulated_bridge --usb-timing --eeprom-dir "$scratch" --record "$here/$name.pcapng" -- \
        "./$program" $arguments >"$here/$name.out" 2>&1; then
        echo "record.sh: $name: $program failed; its output is in $here/$name.out" >&2
        exit 1
    fi
    echo "$name.pcapng: $(stat -c %s "$here/$name.pcapng") bytes"
done <"$here/recordings.txt"
