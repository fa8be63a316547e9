#!/usr/bin/env bash
# Builds the Debian package in build-deb/ (a build configured for /usr) with
# CPack and checks it: its file list against packaging/package-files.txt
# (the version written @VERSION@), lintian, desktop-file-validate,
# appstreamcli. `.ci/run` runs it, so a packaging break cannot land.
# With --try-install it also installs the package with apt, checks what
# dpkg lists and runs the installed programs, then removes it again.
cd "$(dirname "$0")/.."
source scripts/common.sh
install_missing_packages dpkg-dev fakeroot file lintian desktop-file-utils appstream
try_install=0
[ "${1:-}" = --try-install ] && try_install=1

launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The package needs only the programs, the library and the compressed pages:
# the install step does not build everything (tests, benchmarks) first.
cmake -S . -B build-deb -G Ninja "${launcher[@]}" -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build build-deb -j"$(nproc)" --target install_contents
rm -f build-deb/*.deb
(cd build-deb && cpack -G DEB >cpack.log 2>&1) || {
  cat build-deb/cpack.log; exit 1; }
deb=$(ls build-deb/*.deb)
echo "Package: $deb"
dpkg-deb --field "$deb" Package Version Depends Recommends

status=0
echo "== file list"
# Files and links, without directories; a change that is meant updates the
# expected list (copy build-deb/package-files.txt over it).
version=$(dpkg-deb --field "$deb" Version | sed 's/-[^-]*$//')
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sed "s/$version/@VERSION@/g" | LC_ALL=C sort \
  >build-deb/package-files.txt
diff -u packaging/package-files.txt build-deb/package-files.txt || {
  echo "The package's files differ from packaging/package-files.txt (- expected, + packaged)."; status=1; }
echo "== lintian"
lintian --tag-display-limit 0 "$deb" || status=1
echo "== desktop-file-validate"
desktop-file-validate packaging/org.kvr48.seqstudio.desktop || status=1
echo "== appstreamcli validate"
appstreamcli validate --no-net build-deb/org.kvr48.seqstudio.metainfo.xml || status=1

if [ "$try_install" = 1 ]; then
  echo "== apt install"
  apt_sudo=""
  [ "$(id -u)" -ne 0 ] && apt_sudo=sudo
  DEBIAN_FRONTEND=noninteractive $apt_sudo apt-get install -y -qq "./$deb" || status=1
  dpkg -L kvr48-tools | grep -E 'udev/rules.d/.*\.rules$|liblinkbridge\.so|linkbridge\.h$|linkbridge\.pc$|\.desktop$|\.svg$|/usr/lib/python3/dist-packages/kvr48/__init__\.py$' ||
    status=1
  scratch=$(mktemp -d)
  root=$PWD
  (cd "$scratch" && cp /usr/share/kvr48-tools/examples/blink_excitation.vaz . &&
   seqtool assemble blink_excitation.vaz && tail -n1 blink_excitation.sdc) || status=1
  ldd /usr/lib/*/liblinkbridge.so.1 | grep -i qt && { echo "liblinkbridge pulls in Qt"; status=1; }
  # A C program built with pkg-config alone, and seqstudio, on the simulated module.
  (cd "$scratch" && cc -o c_program "$root/tests/linkbridge/c_program_check.c" \
     $(pkg-config --cflags --libs linkbridge) && ./c_program "$scratch/c.eeprom" && echo "C program ran") ||
    status=1
  (cd "$scratch" && TMPDIR=$scratch QT_QPA_PLATFORM=offscreen seqstudio --simulate --report-startup-time) ||
    status=1
  # The Python package from the system's path, on the installed library, and its tests.
  (cd "$scratch" && env -u KVR48_LINKBRIDGE /usr/bin/python3 -c "import kvr48; print(kvr48.__file__, len(kvr48.register_map()))" &&
   env -u KVR48_LINKBRIDGE PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -q -p no:cacheprovider "$root/python/tests") ||
    status=1
  rm -rf "$scratch"
  DEBIAN_FRONTEND=noninteractive $apt_sudo apt-get purge -y -qq kvr48-tools || status=1
fi
[ "$status" = 0 ] && echo "package checks passed" || echo "package checks FAILED"
exit "$status"
