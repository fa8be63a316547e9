#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
cd "$(dirname "$0")"
source scripts/common.sh
install_missing_packages
build_all
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"$(nproc)"
