#!/usr/bin/env bash
# Installs what is missing, builds the programs and the library (not the
# tests and benchmarks), and starts seqstudio on the simulated module in the
# per-user folder, so that projects, settings and the simulated EEPROM stay
# out of build/. Extra arguments are passed to seqstudio.
cd "$(dirname "$0")"
source scripts/common.sh
install_missing_packages
configure build
cmake --build build -j"$(nproc)" --target seqstudio seqtool linkbridge
stage_data build
exec build/bin/seqstudio --simulate --user-folder "$@"
