#!/usr/bin/env bash
# Usage: scripts/check-package.sh [PACKAGE.deb]
#
# Builds the Debian package (scripts/package.sh) unless one is given, and checks it as a user
# would meet it:
#   - the control fields: name, the version of packaging/changelog, section, maintainer, the
#     libraries dpkg-shlibdeps found (Qt 6, unixODBC, zlib, OpenSSL) and the ODBC drivers
#     it recommends;
#   - every file the package must hold is in `dpkg-deb -c`, the program executable;
#   - apt accepts it for installing (simulated), its dependencies met;
#   - lintian reports no error (its warnings are printed);
#   - the manual page renders without a warning and the metainfo validates;
#   - the program unpacked from the package (`dpkg-deb -x` into a temporary folder) prints
#     its version and runs the demo script against the demo database through the SQLite3
#     ODBC driver, named by its path so no system ODBC configuration is read.
# Any failure ends the script with a message that says which check failed.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "check-package: FAILED: $*" >&2
  exit 1
}

if [ $# -gt 0 ]; then
  deb=$1
else
  scripts/package.sh
  deb=$(ls build/package/kxquerolt_*.deb)
fi
[ -f "$deb" ] || fail "no package at $deb"
# apt takes a file only by a path with a slash in it.
deb=$(realpath "$deb")
echo "check-package: checking $deb"

version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
project_version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt | head -n 1)
[ "$version" = "$project_version" ] ||
  fail "packaging/changelog is at $version, the project (CMakeLists.txt) at $project_version: add a changelog entry"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kxquerolt ] || fail "the package is called '$(field Package)', not kxquerolt"
[ "$(field Version)" = "$version" ] || fail "the package's version is $(field Version), the changelog's $version"
[ "$(field Section)" = database ] || fail "section '$(field Section)' instead of database"
[ -n "$(field Maintainer)" ] || fail "no Maintainer field"
depends=$(field Depends)
echo "check-package: Depends: $depends"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6dbus6 libodbc2 zlib1g libssl3; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends does not name $lib (dpkg-shlibdeps did not run?)"
done
recommends=$(field Recommends)
for driver in libsqliteodbc odbc-postgresql odbc-mariadb; do
  grep -Eq "(^|, )$driver( |,|$)" <<<"$recommends" || fail "Recommends does not name the driver $driver"
done

# Files.
listing=$(dpkg-deb -c "$deb")
for path in \
  ./usr/bin/kxquerolt \
  ./usr/share/applications/kxquerolt.desktop \
  ./usr/share/icons/hicolor/scalable/apps/kxquerolt.svg \
  ./usr/share/metainfo/org.kxquerolt.KxQuerolt.metainfo.xml \
  ./usr/share/man/man1/kxquerolt.1.gz \
  ./usr/share/doc/kxquerolt/copyright \
  ./usr/share/doc/kxquerolt/changelog.gz; do
  grep -q " $path\$" <<<"$listing" || fail "$path is missing from the package"
done
grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/kxquerolt$' <<<"$listing" ||
  fail "usr/bin/kxquerolt is not an executable owned by root: $(grep ' ./usr/bin/kxquerolt$' <<<"$listing")"
echo "check-package: all $(grep -c '^-' <<<"$listing") files present"

# apt takes it as a user would give it (`apt install ./…deb`), its dependencies met; only
# simulated, so the machine stays as it was.
apt_out=$(apt-get install --simulate "$deb" 2>&1) ||
  { echo "$apt_out" >&2; fail "apt would not install the package"; }
grep -q '^Inst kxquerolt ' <<<"$apt_out" || { echo "$apt_out" >&2; fail "apt would not install the package"; }
echo "check-package: apt would install it"

# lintian: errors fail, warnings are shown. As root it needs to be told that is intended.
echo "check-package: lintian"
lintian_args=(--fail-on error --display-info --tag-display-limit=0)
[ "$(id -u)" -ne 0 ] || lintian_args+=(--allow-root)
if ! lintian "${lintian_args[@]}" "$deb"; then
  fail "lintian reports errors (E: lines above)"
fi

work=$(mktemp -d /tmp/kx-package-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"

# The manual page must render cleanly and carry the options, not only a header.
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
  "$work/root/usr/share/man/man1/kxquerolt.1.gz" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "the manual page renders with warnings: $man_warnings"
man_text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$work/root/usr/share/man/man1/kxquerolt.1.gz" 2>/dev/null)
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS"; do
  grep -q "^$heading" <<<"$man_text" || fail "the manual page has no $heading section"
done
grep -q -- '--run FILE' <<<"$man_text" || fail "the manual page does not describe --run"

appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.kxquerolt.KxQuerolt.metainfo.xml" ||
  fail "the metainfo does not validate"

# The program from the package, on the system's libraries only.
program="$work/root/usr/bin/kxquerolt"
program_version=$("$program" --version) || fail "kxquerolt --version failed"
[ "$program_version" = "kxquerolt $version" ] ||
  fail "kxquerolt --version prints '$program_version', expected 'kxquerolt $version'"
echo "check-package: $program_version"

driver=$(ls /usr/lib/*/odbc/libsqlite3odbc.so 2>/dev/null | head -n 1)
[ -n "$driver" ] || fail "the SQLite3 ODBC driver (libsqliteodbc) is not installed"
examples/build-demo-db.sh "$work/demo.db" >/dev/null
# Settings of its own, so the run neither reads nor writes the user's.
if ! QT_QPA_PLATFORM=offscreen KX_SETTINGS_FILE="$work/KxQuerolt.PRS" "$program" \
  --run examples/demo.sql --connect "Driver=$driver;Database=$work/demo.db;" >"$work/demo.out" 2>&1; then
  cat "$work/demo.out" >&2
  fail "the packaged program did not run the demo script"
fi
# The last statement of the demo counts the customers left without a city by its update.
grep -q 'customers_without_city' "$work/demo.out" || { cat "$work/demo.out" >&2; fail "the demo's results are missing"; }
echo "check-package: the demo script ran ($(wc -l <"$work/demo.out") lines of report and results)"
echo "check-package: $deb is good"
