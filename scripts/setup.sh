#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
# python3-mypy checks the type stubs (stubtest); pip, setuptools, wheel and venv install the package.
# Open CASCADE's STEP reader (libocct-*) reads the written STEP files back in the tests, as an
# outside check; nothing of norve links it.
packages=(g++ cmake ninja-build ccache pybind11-dev python3-dev python3-pytest python3-numpy
          python3-mypy python3-pip python3-setuptools python3-wheel python3-venv libgtest-dev libbenchmark-dev lld
          libocct-data-exchange-dev libocct-modeling-algorithms-dev)
# `setup.sh fuzz` adds the clang that builds the libFuzzer targets (clang 16: the first Debian
# clang whose C++23 support covers libstdc++'s std::expected).
[ "${1:-}" = fuzz ] && packages+=(clang-16 libclang-rt-16-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
