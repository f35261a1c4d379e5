#!/usr/bin/env bash
# Installs what is missing, builds the debug, the sanitizer and the optimised (-O2, as
# distributions build) configuration, and runs every test of all three against the real
# databases (PostgreSQL and MariaDB started and stopped here); then the tests of what runs on a second
# thread under ThreadSanitizer. The optimised build catches what only -O2 shows: GCC's
# flow-based warnings (-Werror) and faults that -O0 happens to hide. Then the fuzz targets
# run over their seed corpora and fuzz briefly (15 s each); any input that fails a property
# fails the whole command. Last, the Debian package of the optimised build's program,
# checked by lintian and run from the unpacked package.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# tsan builds only the tests of what runs on a second thread (its build preset names them).
for preset in dev asan opt tsan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

# The tests run two at a time (one per core); those that stop the shared database server run
# alone (RUN_SERIAL).
jobs=$(nproc)
scripts/with-test-databases.sh bash -c \
  "ctest --preset dev -j $jobs && ctest --preset asan -j $jobs && ctest --preset opt -j $jobs && ctest --preset tsan -j $jobs"

scripts/fuzz.sh 15

# The package is made from the optimised build above, so the program is not built a second
# time (scripts/package.sh builds it hardened as Debian builds, which lintian's hardening
# warnings about this one ask for).
rm -f build/opt/kxquerolt_*.deb
(cd build/opt && cpack -G DEB >cpack.log) || { cat build/opt/cpack.log >&2; exit 1; }
scripts/check-package.sh build/opt/kxquerolt_*.deb
