#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, and runs each for SECONDS
# (default 60) on a copy of its seed corpus in fuzz/corpus/<target>/.
# Exits non-zero when any target finds a crash, a leak, a time-out or a broken
# round trip, and prints the path of each reproducer.
#   scripts/fuzz.sh [SECONDS]
cd "$(dirname "$0")/.."
source scripts/common.sh
seconds="${1:-60}"
case "$seconds" in ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;; esac

# clang and its runtime libraries (libFuzzer, the sanitizers).
install_missing_packages clang libclang-rt-dev
dir=build-fuzz
configure "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKVR48_FUZZ=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
cmake --build "$dir" -j"$(nproc)" --target fuzz_targets

export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/leak-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

failed=()
for target in "$dir"/fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  seeds="fuzz/corpus/$name"
  work="$dir/corpus/$name"        # grows while fuzzing; the seeds stay as they are
  findings="$dir/findings/$name"
  mkdir -p "$work" "$findings"
  echo "== $name: ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
         -artifact_prefix="$findings/" "$work" "$seeds" >"$dir/findings/$name.log" 2>&1; then
    failed+=("$name")
    tail -n 40 "$dir/findings/$name.log"
    for f in "$findings"/*; do
      [ -e "$f" ] && echo "REPRODUCER: $f   (run: $target $f)"
    done
  else
    grep -E '^stat::number_of_executed_units' "$dir/findings/$name.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz.sh: no findings"
