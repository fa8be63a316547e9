#!/bin/sh
# Runs the commands of the tested block of docs/python.md exactly as they
# stand there, with sh -e, in a scratch folder laid out as a source folder
# after a build: python/examples copied from the sources, build/ the build
# tree. Then, in the same virtualenv, the bench with `-p kvr48.pytest_plugin`
# as the docs also give it (the plugin pip installed must not be refused as
# registered twice).
# Arguments: the python3 the docs mean (Debian's, first on the PATH of a
# Debian system), the docs file, the source folder, the build folder, the
# scratch folder.
set -eu
python=$1 doc=$2 source=$3 build=$4 scratch=$5
PATH=$(dirname "$python"):$PATH
export PATH

rm -rf "$scratch"
mkdir -p "$scratch/python"
cp -R "$source/python/examples" "$scratch/python/"
rm -f "$scratch/python/examples/simulated-module.eeprom"
ln -s "$build" "$scratch/build"
sed -n '/^<!-- the commands of this block run in CTest/,/^<!-- end of the tested block -->/p' "$doc" |
  grep '^ ' | sed 's/^ *//' >"$scratch/commands.sh"
[ "$(wc -l <"$scratch/commands.sh")" -ge 5 ] || { echo "no tested block in $doc"; exit 1; }
echo "--- commands of $doc:"
cat "$scratch/commands.sh"
echo "---"
cd "$scratch"
sh -e commands.sh
cd python/examples
../../venv/bin/python3 -m pytest -q -p no:cacheprovider -p kvr48.pytest_plugin test_end_of_line.py \
  --kvr48-simulate --kvr48-eeprom-file simulated-module.eeprom
