#!/bin/sh
# Builds the C program of the guide's "Using liblinkbridge from C" with the
# guide's pkg-config line against the build tree, and runs it on the
# simulated module. Arguments: guide.md, the build folder, the C compiler,
# and the sanitizer runtime to preload ("" when the library is not sanitized).
set -eu
guide=$1 build=$2 cc=$3 preload=${4:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The first ```c block after the section's heading.
awk '/^## 9\. Using liblinkbridge from C/ { section = 1 }
     section && /^```c$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$guide" > "$scratch/myprogram.c"
[ -s "$scratch/myprogram.c" ] || { echo "no C example found in $guide"; exit 1; }
grep -q '^    cc -o myprogram myprogram.c \$(pkg-config --cflags --libs linkbridge)$' "$guide" ||
  { echo "the guide's build line changed; update this check"; exit 1; }

cd "$scratch"
flags=$(PKG_CONFIG_PATH="$build" pkg-config --cflags --libs linkbridge)
case $flags in
  *"$build"*) ;;
  *) echo "pkg-config did not take the build tree's linkbridge-uninstalled.pc: $flags"; exit 1 ;;
esac
# shellcheck disable=SC2086
"$cc" -Wall -Werror -o myprogram myprogram.c $flags
if [ -n "$preload" ]; then
  output=$(LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 ./myprogram)
else
  output=$(./myprogram)
fi
echo "$output"
case $output in
  "RSTS = "[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]) ;;
  *) echo "unexpected output"; exit 1 ;;
esac
