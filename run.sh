#!/usr/bin/env bash
# Installs what is missing, builds, and starts seqstudio on the simulated
# module in build/bin. Extra arguments are passed to seqstudio.
cd "$(dirname "$0")"
source scripts/common.sh
install_missing_packages
build_all
cd build/bin
exec ./seqstudio --simulate "$@"
