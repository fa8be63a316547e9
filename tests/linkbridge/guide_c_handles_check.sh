#!/bin/sh
# Builds the C program of the guide's "Several modules at once" (two handles,
# a thread each) with the guide's pkg-config line and -pthread against the
# build tree, and runs it on two simulated modules. Arguments: guide.md, the
# build folder, the C compiler, and the sanitizer runtime to preload ("" when
# the library is not sanitized).
set -eu
guide=$1 build=$2 cc=$3 preload=${4:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

awk '/^### Several modules at once/ { section = 1 }
     section && /^```c$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$guide" > "$scratch/modules.c"
[ -s "$scratch/modules.c" ] || { echo "no C example found in $guide"; exit 1; }

cd "$scratch"
flags=$(PKG_CONFIG_PATH="$build" pkg-config --cflags --libs linkbridge)
# shellcheck disable=SC2086
"$cc" -Wall -Werror -pthread -o modules modules.c $flags
if [ -n "$preload" ]; then
  output=$(LINKBRIDGE_SIM_MODULES=2 LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 ./modules)
else
  output=$(LINKBRIDGE_SIM_MODULES=2 ./modules)
fi
echo "$output"
expected="SIM1 RMG = 00000101
SIM2 RMG = 00000102"
[ "$output" = "$expected" ] || { echo "unexpected output"; exit 1; }
