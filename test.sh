#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   ./test.sh             the normal build in build/
#   ./test.sh --sanitize  the same tests built with AddressSanitizer and
#                         UndefinedBehaviorSanitizer in build-sanitize/
cd "$(dirname "$0")"
source scripts/common.sh
install_missing_packages
case "${1:-}" in
  "")
    build_all
    cd build
    ;;
  --sanitize)
    # The project's compiler, so that whatever builds normally builds here.
    build_all build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 \
      -DKVR48_SANITIZE=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
    # Options given by the caller come last and so win.
    export ASAN_OPTIONS="check_initialization_order=1:strict_init_order=1:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
    export LSAN_OPTIONS="suppressions=$PWD/scripts/leak-suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    cd build-sanitize
    ;;
  *)
    echo "usage: ./test.sh [--sanitize]" >&2
    exit 2
    ;;
esac
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j"$(nproc)"
