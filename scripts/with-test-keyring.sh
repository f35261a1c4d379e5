#!/usr/bin/env bash
# Runs COMMAND on a private session bus with a keyring of its own: gnome-keyring's Secret
# Service, its login keyring created and unlocked with a throwaway password. Nothing of the
# user's is touched: HOME and the XDG folders point into a temporary directory, removed when
# COMMAND ends; the bus and the daemon end with it. Works headless, as root, without a
# desktop, so tests can run it unattended and in parallel (each run has its own bus).
#
#   scripts/with-test-keyring.sh COMMAND [ARGUMENTS…]
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENTS…]" >&2
  exit 2
fi
for tool in dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing: run scripts/install-deps.sh" >&2; exit 2; }
done

home=$(mktemp -d "${TMPDIR:-/tmp}/kx-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -m 0700 -p "$home/runtime" "$home/data" "$home/config" "$home/cache"
export HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/data" \
  XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
# No desktop: nothing may decide that another keyring (KWallet) is the one to use.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_KEYRING_CONTROL

# The daemon reads the unlock password on standard input and then forks into the background;
# it leaves when the bus does. Its environment lines (the control folder) are not needed: the
# service is found on the bus. The default collection ("login") is created on the first
# unlock, so the first store never prompts.
status=0
dbus-run-session -- bash -c '
  echo -n kx-test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null ||
    { echo "with-test-keyring: gnome-keyring-daemon did not start" >&2; exit 2; }
  exec "$@"' with-test-keyring "$@" || status=$?
exit $status
