#!/usr/bin/env bash
# Builds the Debian package of the program, build/package/kxquerolt_<version>_<arch>.deb:
# the program alone (no tests, no benchmarks), optimised and hardened as Debian builds,
# with its desktop entry, icon, metainfo, manual page, copyright and changelog; the
# libraries it needs are read off the binary by dpkg-shlibdeps. Install it with
#   sudo apt install ./build/package/kxquerolt_*.deb
# Prints the package's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset package >/dev/null
cmake --build --preset package

# One package in the folder, the one just made: a stale file of another version would be
# found by the checks instead.
rm -f build/package/kxquerolt_*.deb
(cd build/package && cpack -G DEB >cpack.log) ||
  { cat build/package/cpack.log >&2; echo "package: cpack failed" >&2; exit 1; }
deb=$(ls build/package/kxquerolt_*.deb)
echo "package: $deb"
