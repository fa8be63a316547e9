#!/bin/sh
# Many processes opening simulated modules at once, ROUNDS times: each round
# runs `seqtool eeprom write --every-module --verify` on MODULES simulated
# modules with the USB timing, so MODULES seqtool processes claim their
# modules within the same few milliseconds while each lists the others. A
# round fails when any module's result is not "written"; every failure's
# message is printed (a false "in use" names SIMk and "in use").
#
#   bench/open_stress.sh [BUILD [MODULES [ROUNDS]]]    # defaults: build 32 20
#
# Prints one line per round and a summary line: rounds, failed rounds,
# modules failed, of them with "in use", and the time of the slowest round.
set -eu
build=$(cd "${1:-build}" && pwd)
modules=${2:-32}
rounds=${3:-20}
project=$(cd "$(dirname "$0")/.." && pwd)/data/demo/demo1.vxj
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -R "$build/bin/Language" "$build/bin/commands" "$scratch/" 2>/dev/null || true

failedRounds=0 failedModules=0 inUse=0 slowest=0
round=1
while [ "$round" -le "$rounds" ]; do
  start=$(date +%s%N)
  (cd "$scratch" && LINKBRIDGE_SIM_MODULES=$modules LINKBRIDGE_SIM_USB_TIMING=1 \
     "$build/bin/seqtool" eeprom write "$project" --simulate --every-module --verify \
     >"$scratch/out" 2>"$scratch/err") || true
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  [ "$ms" -gt "$slowest" ] && slowest=$ms
  written=$(grep -c '"result":"written"' "$scratch/out" || true)
  failed=$((modules - written))
  busy=$(grep '"result":"failed"' "$scratch/out" | grep -c 'in use' || true)
  echo "round $round: $written of $modules written, $busy in use, $ms ms"
  if [ "$failed" -gt 0 ]; then
    failedRounds=$((failedRounds + 1))
    failedModules=$((failedModules + failed))
    inUse=$((inUse + busy))
    grep '"result":"failed"' "$scratch/out" | sed 's/^/    /'
  fi
  round=$((round + 1))
done
echo "summary: $rounds rounds of $modules processes at once: $failedRounds failed rounds," \
     "$failedModules modules failed, $inUse with \"in use\"; slowest round $slowest ms"
[ "$failedRounds" -eq 0 ]
