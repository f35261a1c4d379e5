#!/usr/bin/env bash
# Usage: scripts/with-test-databases.sh COMMAND [ARGS...]
#
# Runs COMMAND with the test databases in reach and tears them down afterwards, whatever
# COMMAND does:
#   - a throwaway PostgreSQL 15 cluster (initdb in a temporary directory, loopback only, a
#     free port, trust authentication), announced to the tests as the DSN-less connection
#     string in KX_TEST_PG_CONNECT (without a Database key: tests create their own);
#   - a private ODBC configuration (ODBCSYSINI/ODBCINI pointing into the same temporary
#     directory) that registers the SQLite3 and PostgreSQL drivers by absolute path, so the
#     tests neither read nor write /etc/odbc*.ini;
#   - KX_TEST_PG_SERVER_CONTROL, a command that stops (stop) and starts (start) that server,
#     for the tests of a server that goes away in the middle of the work;
#   - a throwaway MariaDB server (mariadb-install-db into the same temporary directory, its
#     own socket, loopback only, a free port, root without a password), announced as
#     KX_TEST_MARIADB_CONNECT (without a Database key), with KX_TEST_MARIADB_SERVER_CONTROL.
#     Without MariaDB installed the variables stay unset and its tests are skipped.
# SQLite tests need no server: they open temporary database files (Driver=SQLite3;Database=…).
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }

pg_bin=$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || true)
[ -x "$pg_bin/initdb" ] || { echo "with-test-databases: PostgreSQL 15 is not installed (scripts/install-deps.sh)" >&2; exit 1; }

work=$(mktemp -d /tmp/kx-testdb.XXXXXX)
chmod 755 "$work"
data="$work/pg"
log="$work/postgres.log"

# PostgreSQL refuses to run as root; as root the cluster belongs to the postgres account.
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$data"
  chown postgres: "$work" "$data"
  as_pg=(runuser -u postgres --)
fi

# Everything of MariaDB's lives in one directory its server account owns.
maria_dir="$work/mariadb"
maria_data="$maria_dir/data"
maria_pid="$maria_dir/mariadb.pid"
maria_sock="$maria_dir/mariadb.sock"
cleanup() {
  local rc=$?
  if [ -f "$data/postmaster.pid" ]; then
    "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  if [ -f "$maria_pid" ]; then
    kill -KILL "$(cat "$maria_pid")" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit $rc
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"${as_pg[@]}" "$pg_bin/initdb" -D "$data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
  --no-sync >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; exit 1; }

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

start_server() {
  "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$data" -l "$log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $1 -k $work -c fsync=off -c full_page_writes=off" \
    start >/dev/null 2>&1
}

# Tries ports from FIRST on until START PORT brings a server up on one nobody else holds;
# prints that port, or fails after 20 tries.
start_on_free_port() {
  local start=$1 candidate=$2
  for _ in $(seq 1 20); do
    if ! port_in_use "$candidate" && "$start" "$candidate"; then
      echo "$candidate"
      return 0
    fi
    candidate=$(( candidate + 1 + RANDOM % 97 ))
  done
  return 1
}

port=$(start_on_free_port start_server $(( 20000 + RANDOM % 20000 ))) ||
  { echo "with-test-databases: PostgreSQL did not start" >&2; cat "$log" >&2 || true; exit 1; }

# The outage tests stop the server as an administrator would (fast shutdown: sessions are
# ended, nothing waits for clients) and start it again on the same port. The tests run one
# at a time, so no other test sees the server gone.
control="$work/server-control"
pg_ctl=$(printf '%q ' "${as_pg[@]}" "$pg_bin/pg_ctl")
{
  echo '#!/usr/bin/env bash'
  echo 'set -eu'
  echo 'case "${1:-}" in'
  printf '  stop) exec %s-D %q -m fast -w -t 60 stop >/dev/null ;;\n' "$pg_ctl" "$data"
  printf '  start) exec %s-D %q -l %q -w -t 60 -o %q start >/dev/null ;;\n' "$pg_ctl" "$data" \
    "$log" "-c listen_addresses=127.0.0.1 -p $port -k $work -c fsync=off -c full_page_writes=off"
  echo '  *) echo "usage: $0 stop|start" >&2; exit 2 ;;'
  echo 'esac'
} >"$control"
chmod 755 "$control"

# MariaDB: a private data directory, socket and port; nothing under /etc or /var/lib is read
# or written (--no-defaults). As root the server runs as the mysql account.
maria_port=
maria_driver=$(ls /usr/lib/*/odbc/libmaodbc.so 2>/dev/null | head -n 1 || true)
if command -v mariadb-install-db >/dev/null && [ -x /usr/sbin/mariadbd ] && [ -n "$maria_driver" ]; then
  maria_user=()
  if [ "$(id -u)" -eq 0 ]; then
    maria_user=(--user=mysql)
    mkdir -p "$maria_dir"
    chown mysql: "$maria_dir"
  fi
  mariadb-install-db --no-defaults "${maria_user[@]}" --datadir="$maria_data" \
    --auth-root-authentication-method=normal --skip-test-db >"$work/mariadb-install.log" 2>&1 ||
    { cat "$work/mariadb-install.log" >&2; exit 1; }
  maria_args=(--no-defaults "${maria_user[@]}" --datadir="$maria_data" --socket="$maria_sock"
    --pid-file="$maria_pid" --bind-address=127.0.0.1 --skip-name-resolve --innodb-flush-log-at-trx-commit=0
    --innodb-buffer-pool-size=64M --max-allowed-packet=256M --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci
    --log-error="$maria_dir/mariadb.log")
  maria_start() {
    /usr/sbin/mariadbd "${maria_args[@]}" --port="$1" >/dev/null 2>&1 &
    local server=$!
    # Killed at the end without a word from the shell.
    disown "$server"
    for _ in $(seq 1 300); do
      [ -S "$maria_sock" ] && port_in_use "$1" && return 0
      kill -0 "$server" 2>/dev/null || return 1
      sleep 0.1
    done
    return 1
  }
  maria_port=$(start_on_free_port maria_start $(( port + 1 + RANDOM % 97 ))) ||
    { echo "with-test-databases: MariaDB did not start" >&2; cat "$maria_dir/mariadb.log" >&2 || true; exit 1; }
  maria_control="$work/mariadb-control"
  {
    echo '#!/usr/bin/env bash'
    echo 'set -eu'
    echo 'case "${1:-}" in'
    printf '  stop) kill -TERM "$(cat %q)"; while [ -f %q ]; do sleep 0.1; done ;;\n' "$maria_pid" "$maria_pid"
    printf '  start) %q %s --port=%q >/dev/null 2>&1 &\n' /usr/sbin/mariadbd "$(printf '%q ' "${maria_args[@]}")" "$maria_port"
    printf '    until (exec 3<>/dev/tcp/127.0.0.1/%q) 2>/dev/null; do sleep 0.1; done ;;\n' "$maria_port"
    echo '  *) echo "usage: $0 stop|start" >&2; exit 2 ;;'
    echo 'esac'
  } >"$maria_control"
  chmod 755 "$maria_control"
fi

# Private ODBC configuration: the drivers by absolute path, no data sources.
odbc_dir="$work/odbc"
mkdir -p "$odbc_dir"
driver_path() { ls /usr/lib/*/odbc/"$1" 2>/dev/null | head -n 1; }
cat >"$odbc_dir/odbcinst.ini" <<INI
[SQLite3]
Description=SQLite3 ODBC Driver
Driver=$(driver_path libsqlite3odbc.so)

[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode version)
Driver=$(driver_path psqlodbcw.so)

[PostgreSQL ANSI]
Description=PostgreSQL ODBC driver (ANSI version)
Driver=$(driver_path psqlodbca.so)

[MariaDB]
Description=MariaDB Connector/ODBC
Driver=$maria_driver
INI
: >"$odbc_dir/odbc.ini"

export ODBCSYSINI="$odbc_dir"
export ODBCINSTINI="odbcinst.ini"
export ODBCINI="$odbc_dir/odbc.ini"
export KX_TEST_PG_CONNECT="Driver={PostgreSQL ANSI};Server=127.0.0.1;Port=$port;Uid=postgres;Pwd=;"
export KX_TEST_PG_SERVER_CONTROL="$control"

maria_note=
if [ -n "$maria_port" ]; then
  export KX_TEST_MARIADB_CONNECT="Driver={MariaDB};Server=127.0.0.1;Port=$maria_port;Uid=root;Pwd=;"
  export KX_TEST_MARIADB_SERVER_CONTROL="$maria_control"
  maria_note=", MariaDB on 127.0.0.1:$maria_port"
fi

echo "with-test-databases: PostgreSQL on 127.0.0.1:$port$maria_note, ODBC configuration in $odbc_dir"
"$@"
