#!/bin/sh
# Every text the program writes itself has a finished Japanese translation:
# lupdate collects the texts of the sources into a copy of the .ts file and
# this fails when any entry is new (missing) or still unfinished.
# Usage: translation_complete_test.sh LUPDATE SOURCE_FOLDER TS_FILE
set -eu
lupdate="$1" sources="$2" ts="$3"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$ts" "$scratch/check.ts"
"$lupdate" -no-obsolete -locations none -extensions cpp,h "$sources" -ts "$scratch/check.ts" >"$scratch/log" 2>&1 || {
  cat "$scratch/log"; exit 1; }
unfinished=$(grep -c 'type="unfinished"' "$scratch/check.ts" || true)
if [ "$unfinished" -ne 0 ]; then
  echo "$unfinished texts have no finished Japanese translation:"
  grep -B3 'type="unfinished"' "$scratch/check.ts" | grep '<source>' | sed 's/^ *//'
  echo "Run: lupdate -no-obsolete -locations none $sources -ts $ts, then translate them."
  exit 1
fi
if grep -q 'Cannot invoke tr\|lacks Q_OBJECT' "$scratch/log"; then
  grep 'Cannot invoke tr\|lacks Q_OBJECT' "$scratch/log"
  exit 1
fi
echo "all texts translated"
