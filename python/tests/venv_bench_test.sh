#!/bin/sh
# pip installs the build tree's kvr48 into a fresh virtualenv, offline (the
# build backend and pytest come from the system through
# --system-site-packages), and runs the example bench there on the simulated
# module through the fixture of the plugin pytest finds by itself. Then the
# same as an editable install.
# Arguments: python3, the staged package, the virtualenv folder, the bench,
# then any further pytest options (the module's EEPROM file).
set -eu
python=$1 package=$2 venv=$3 bench=$4
shift 4

rm -rf "$venv"
"$python" -m venv --system-site-packages "$venv"
pip_install() {
  "$venv/bin/python" -m pip install --quiet --disable-pip-version-check --no-index \
    --no-build-isolation --no-deps "$@"
}
run_bench() {
  # From the virtualenv's folder: nothing beside the bench shadows the install.
  (cd "$venv" && "$venv/bin/python" -m pytest -q -p no:cacheprovider "$bench" --kvr48-simulate "$@")
}
where() {
  (cd "$venv" && "$venv/bin/python" -c 'import kvr48, pathlib, sys
folder = pathlib.Path(kvr48.__file__).resolve().parent
assert (folder / "py.typed").is_file(), "py.typed is missing"
assert kvr48.__version__ == kvr48.library_version(), (kvr48.__version__, kvr48.library_version())
print(folder)')
}

pip_install "$package"
case $(where) in
  "$(cd "$venv" && pwd -P)"/*) ;;
  *) echo "kvr48 was not imported from the virtualenv: $(where)"; exit 1 ;;
esac
run_bench "$@"

pip_install --force-reinstall -e "$package"
[ "$(where)" = "$(cd "$package/kvr48" && pwd -P)" ] || { echo "editable install imports $(where)"; exit 1; }
run_bench "$@"
