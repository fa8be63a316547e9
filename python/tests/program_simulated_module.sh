#!/bin/sh
# Writes a project into a simulated module's EEPROM with seqtool, as a
# production line programs its modules, and keeps a copy of that EEPROM file
# for each bench that opens the module with --kvr48-eeprom-file.
# Arguments: seqtool, the project file, one or more EEPROM files to make.
set -eu
seqtool=$1 project=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
project=$(cd "$(dirname "$project")" && pwd)/$(basename "$project")
(cd "$work" && "$seqtool" eeprom write "$project" --simulate --verify)
for eeprom in "$@"; do
  rm -f "$eeprom" "$eeprom.lock"
  cp "$work/simulated-module.eeprom" "$eeprom"
done
