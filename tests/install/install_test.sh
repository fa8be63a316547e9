#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses the installed programs
# from another folder, as a user of the installed tools would.
# Arguments: BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || {
    cat "$scratch/install.log" >&2
    fail "cmake --install"
    exit 1
}

# The layout: programs, library with soname link, header, pkg-config file,
# shipped data, desktop entry, icon, metainfo, manual pages, udev rule.
libdir=$(dirname "$(find "$prefix" -name 'liblinkbridge.so.1' | head -n1)")
[ -n "$libdir" ] && [ -L "$libdir/liblinkbridge.so.1" ] || fail "lib/liblinkbridge.so.1 soname link"
[ -L "$libdir/liblinkbridge.so" ] || fail "lib/liblinkbridge.so development link"
[ -f "$libdir/libseqtool.so.1" ] || fail "libseqtool.so.1 is not beside liblinkbridge"
for path in bin/seqstudio bin/seqtool include/linkbridge/linkbridge.h \
            share/kvr48-tools/commands/VAZ_COM.kvr share/kvr48-tools/Language/English.mes \
            share/kvr48-tools/examples/examples.edt share/kvr48-tools/demo.txt \
            share/applications/org.kvr48.seqstudio.desktop \
            share/icons/hicolor/scalable/apps/org.kvr48.seqstudio.svg \
            share/metainfo/org.kvr48.seqstudio.metainfo.xml \
            share/man/man1/seqstudio.1.gz share/man/man1/seqtool.1.gz; do
    [ -e "$prefix/$path" ] || fail "missing $path"
done
# The test drive of the start-and-close test is built beside the programs, never installed.
[ -e "$prefix/bin/seqstudio_test_drive" ] && fail "the test drive is installed"
ls "$prefix"/lib/udev/rules.d/*.rules >/dev/null 2>&1 || fail "no udev rule in lib/udev/rules.d"
[ -f "$libdir/pkgconfig/linkbridge.pc" ] || fail "missing linkbridge.pc"
[ -e "$prefix/share/kvr48-tools/udev" ] && fail "the udev rule belongs in lib/udev/rules.d only"

# The installed library needs libftdi1 and the C++ runtime, not Qt.
# (ldd's output is kept first: grep -q ends early, and under pipefail the
# pipe ldd then writes into would fail the check)
needs=$(ldd "$libdir/liblinkbridge.so.1")
grep -qi qt <<<"$needs" && fail "liblinkbridge.so.1 pulls in Qt"

# The installed programs load the installed library, not the build tree's.
for program in seqstudio seqtool; do
    needs=$(ldd "$prefix/bin/$program")
    grep -q "liblinkbridge.so.1 => $prefix/" <<<"$needs" ||
        fail "$program does not load liblinkbridge from $prefix: $(grep linkbridge <<<"$needs")"
done

# seqtool from an empty folder finds the installed command and language files.
work=$scratch/empty
mkdir -p "$work"
cd "$work" || exit 1
cp "$prefix/share/kvr48-tools/examples/first_program.vaz" .
"$prefix/bin/seqtool" assemble first_program.vaz --patterns "$prefix/share/kvr48-tools/examples/examples.edt" \
    >"$scratch/out" 2>&1 || fail "seqtool assemble from an empty folder: $(cat "$scratch/out")"
[ "$(tail -n1 first_program.sdc 2>/dev/null)" = FF ] || fail "first_program.sdc not written"
printf 'NOSUCH\n' >bad.vaz
"$prefix/bin/seqtool" assemble bad.vaz >"$scratch/out" 2>&1
grep -q "bad.vaz:1: error 286: ." "$scratch/out" || fail "error text from the installed language file: $(cat "$scratch/out")"

# A folder's own command file comes first.
mkdir -p commands
printf 'title\nNOSUCH 55 1 1\n' >commands/VAZ_COM.kvr
"$prefix/bin/seqtool" assemble bad.vaz >"$scratch/out" 2>&1 || fail "the start folder's command file was not used"
rm -r commands bad.*

# seqstudio starts on the simulated module from the empty folder, and in the
# per-user folder when started as the desktop entry does. Both keep their
# settings (and the simulated EEPROM, once written) in the folder they work in.
export TMPDIR=$scratch QT_QPA_PLATFORM=offscreen
"$prefix/bin/seqstudio" --simulate --report-startup-time >"$scratch/out" 2>&1 ||
    fail "seqstudio --simulate from an empty folder: $(cat "$scratch/out")"
grep -q "start-up complete" "$scratch/out" || fail "seqstudio did not complete its start-up: $(cat "$scratch/out")"
[ -f HXM5847.ini ] || fail "the settings file is not kept in the start folder"
XDG_DATA_HOME=$scratch/xdg "$prefix/bin/seqstudio" --user-folder --simulate --report-startup-time \
    >"$scratch/out" 2>&1 || fail "seqstudio --user-folder: $(cat "$scratch/out")"
[ -f "$scratch/xdg/seqstudio/HXM5847.ini" ] || fail "the settings file is not in the per-user folder"
# ... where the shipped demonstration is copied, so its project files can be written.
for file in demo.txt demo/demo1.vaz demo/demo1.edt; do
    [ -f "$scratch/xdg/seqstudio/$file" ] || fail "$file was not copied into the per-user folder"
done

# A C program builds with pkg-config alone and runs on the simulated module.
# shellcheck disable=SC2086 # the flags are words
cc ${INSTALL_TEST_CFLAGS:-} -o c_program "$source/tests/linkbridge/c_program_check.c" \
    $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs linkbridge) -Wl,-rpath,"$libdir" \
    >"$scratch/out" 2>&1 || fail "C program with pkg-config linkbridge: $(cat "$scratch/out")"
[ -x c_program ] && { ./c_program "$work/c.eeprom" >"$scratch/out" 2>&1 || fail "C program run: $(cat "$scratch/out")"; }

# The Python package: imported from the installed folder, it loads the
# installed library (no KVR48_LINKBRIDGE), and its tests pass there.
python_dir=$prefix/${INSTALL_TEST_PYTHON_DIR:-lib/python3/dist-packages}
[ -f "$python_dir/kvr48/__init__.py" ] || fail "missing the kvr48 package in $python_dir"
[ -f "$prefix/share/doc/kvr48-tools/python-examples/first_script.py" ] || fail "missing the Python examples"
run_python() {
    env -u KVR48_LINKBRIDGE PYTHONPATH="$python_dir" PYTHONDONTWRITEBYTECODE=1 \
        ${INSTALL_TEST_PYTHON_PRELOAD:+LD_PRELOAD=$INSTALL_TEST_PYTHON_PRELOAD} \
        ${INSTALL_TEST_PYTHON_PRELOAD:+ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0} \
        "$python" "$@"
}
python=${INSTALL_TEST_PYTHON:-python3}
if command -v "$python" >/dev/null; then
    loaded=$(run_python -c 'import kvr48, kvr48._library as l, os
print(os.path.realpath(kvr48.__file__), os.path.realpath(l.library_path()), len(kvr48.register_map()))' 2>&1)
    case $loaded in
        "$python_dir/kvr48/__init__.py $libdir/liblinkbridge.so.1"*" 20") ;;
        *) fail "kvr48 from the install does not load the installed library: $loaded" ;;
    esac
    if run_python -c 'import pytest' 2>/dev/null; then
        run_python -m pytest -q -p no:cacheprovider "$source/python/tests" >"$scratch/out" 2>&1 ||
            fail "the Python tests on the installed package: $(cat "$scratch/out")"
    else
        fail "pytest is missing (python3-pytest)"
    fi
fi

[ "$failures" -eq 0 ] && echo "install test passed"
exit $((failures > 0))
