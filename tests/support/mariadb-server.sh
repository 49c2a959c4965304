#!/usr/bin/env bash
# A private MariaDB server for the tests and the demo, bound to 127.0.0.1 and living entirely under <dir>.
#
#   mariadb-server.sh start|stop|restart|status <dir>
#
# start    creates the data folder the first time, starts mariadbd on a free port and writes <dir>/mariadb.env
#          (HOST, PORT, USER, PASSWORD, SOCKET, PIDFILE). A later start reuses the port and password recorded
#          there, so clients that kept them can reconnect after a stop/start.
# stop     shuts the server down cleanly and waits until it is gone; mariadb.env stays for the next start.
# restart  stop followed by start: same port, same password, same data.
# status   exit 0 when the server runs, 1 otherwise.
set -euo pipefail

# The server outlives this script. Whatever descriptors the caller left open (a test process holding an
# embedded Firebird database, say) must not stay open, and locked, in the server for its whole life.
for fd_path in /proc/$$/fd/*; do
    fd=${fd_path##*/}
    [ "$fd" -gt 2 ] 2>/dev/null && [ "$fd" != 255 ] && eval "exec $fd>&-" 2>/dev/null || true
done

SCRIPT=$(basename "$0")
die() {
    echo "$SCRIPT: $*" >&2
    exit 1
}

[ $# -eq 2 ] || die "usage: $SCRIPT start|stop|restart|status <dir>"
ACTION=$1
mkdir -p "$2"
DIR=$(cd "$2" && pwd)
BASE="$DIR/mariadb"
DATADIR="$BASE/data"
# The kernel takes Unix socket paths of at most 107 bytes, and <dir> can be deep inside a checkout of any
# length: the socket goes to a short folder of its own under /tmp, named after <dir> and the user, so that
# every start on the same <dir> finds the same path.
SOCKET_DIR="/tmp/varno-mariadb-$(id -u)-$(printf '%s' "$DIR" | sha1sum | cut -c1-12)"
SOCKET="$SOCKET_DIR/mysqld.sock"
# The server's own temporary folder: two data folders created at the same time (a test run's servers start
# side by side) collide on the temporary tables of the bootstrap when both use /tmp.
TMP_DIR="$BASE/tmp"
PIDFILE="$BASE/mysqld.pid"
LOGFILE="$BASE/error.log"
ENVFILE="$DIR/mariadb.env"
START_TIMEOUT=60
STOP_TIMEOUT=60


for tool in mariadbd mariadb-install-db mariadb mariadb-admin; do
    command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || die "$tool not found (run scripts/deps.sh)"
done
MARIADBD=$(command -v mariadbd || echo /usr/sbin/mariadbd)

# mariadbd refuses to run as root unless told to; as any other user the flag only produces a warning.
USER_OPT=()
[ "$(id -u)" -ne 0 ] || USER_OPT=(--user=root)

env_value() {
    [ -f "$ENVFILE" ] || return 0
    sed -n "s/^$1=//p" "$ENVFILE" | tail -n 1
}

# The pid file can survive an interrupted run and its number can belong to an unrelated process by now;
# only a mariadbd started on this data folder counts.
server_pid() {
    [ -f "$PIDFILE" ] || return 1
    local pid
    pid=$(tr -dc '0-9' <"$PIDFILE")
    [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] || return 1
    local cmdline
    cmdline=$(tr '\0' ' ' <"/proc/$pid/cmdline")
    [[ "$cmdline" == *"--datadir=$DATADIR "* ]] || return 1
    echo "$pid"
}

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

free_port() {
    local port tries
    for tries in $(seq 1 200); do
        # Below the kernel's ephemeral range (32768 and up here): a client socket of the tests' own
        # connections can hold a port up there, which a server then fails to bind.
        port=$((20000 + RANDOM % 12000))
        port_in_use "$port" || {
            echo "$port"
            return 0
        }
    done
    die "no free TCP port found"
}

random_password() {
    local hex
    hex=$(od -An -N18 -tx1 /dev/urandom | tr -d ' \n')
    echo "${hex:0:24}"
}

admin_sql() {
    mariadb --no-defaults --protocol=SOCKET --socket="$SOCKET" -uroot --batch -e "$1"
}

install_datadir() {
    [ -d "$DATADIR/mysql" ] && return 0
    rm -rf "$DATADIR"
    mkdir -p "$DATADIR"
    echo "$SCRIPT: creating data folder $DATADIR"
    mkdir -p "$TMP_DIR"
    mariadb-install-db --no-defaults --datadir="$DATADIR" --tmpdir="$TMP_DIR" --auth-root-authentication-method=normal \
        --skip-test-db --lower-case-table-names=1 "${USER_OPT[@]}" >"$BASE/install.log" 2>&1 ||
        {
            tail -n 20 "$BASE/install.log" >&2
            rm -rf "$DATADIR"
            die "mariadb-install-db failed (log: $BASE/install.log)"
        }
}

remove_socket() {
    rm -f "$SOCKET" "$SOCKET.lock"
    rmdir "$SOCKET_DIR" 2>/dev/null || true
}

# The socket's folder belongs to this user alone; one of the same name owned by anybody else is refused.
make_socket_dir() {
    mkdir -p -m 700 "$SOCKET_DIR" 2>/dev/null || true
    [ -d "$SOCKET_DIR" ] && [ -O "$SOCKET_DIR" ] && [ ! -L "$SOCKET_DIR" ] ||
        die "cannot use $SOCKET_DIR for the server's socket (it must be a folder of this user's)"
}

do_stop() {
    local pid waited=0
    if ! pid=$(server_pid); then
        remove_socket
        rm -f "$PIDFILE"
        return 0
    fi
    # SIGTERM is mariadbd's clean shutdown: it flushes and closes every table before it exits.
    kill -TERM "$pid" 2>/dev/null || true
    while kill -0 "$pid" 2>/dev/null; do
        if [ $waited -ge $((STOP_TIMEOUT * 10)) ]; then
            kill -KILL "$pid" 2>/dev/null || true
            sleep 0.5
            echo "$SCRIPT: server $pid did not stop within ${STOP_TIMEOUT}s and was killed" >&2
            break
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    remove_socket
    rm -f "$PIDFILE"
    echo "$SCRIPT: stopped"
}

do_start() {
    local port password pid waited=0

    mkdir -p "$BASE"
    # Whatever an interrupted run left behind goes first, so the new server starts from a known state.
    do_stop >/dev/null
    install_datadir
    make_socket_dir

    port=$(env_value PORT)
    password=$(env_value PASSWORD)
    if [ -z "$port" ] || port_in_use "$port"; then
        port=$(free_port)
    fi
    [ -n "$password" ] || password=$(random_password)

    # The free port can be taken between the check and the bind by another process on this machine;
    # then the start is tried again on another port.
    local attempt
    for attempt in 1 2 3; do
        : >"$LOGFILE"
        # setsid and closed descriptors: the server must outlive this script and must not hold CTest's pipes.
        mkdir -p "$TMP_DIR"
        setsid "$MARIADBD" --no-defaults --datadir="$DATADIR" --tmpdir="$TMP_DIR" --bind-address=127.0.0.1 --port="$port" \
            --socket="$SOCKET" --pid-file="$PIDFILE" --log-error="$LOGFILE" "${USER_OPT[@]}" \
            --lower-case-table-names=1 --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
            --skip-name-resolve --performance-schema=OFF --innodb-buffer-pool-size=64M \
            --innodb-flush-log-at-trx-commit=2 --max-connections=200 \
            </dev/null >>"$BASE/mysqld.out" 2>&1 &
        pid=$!
        waited=0
        until mariadb-admin --no-defaults --protocol=SOCKET --socket="$SOCKET" -uroot ping >/dev/null 2>&1; do
            if ! kill -0 "$pid" 2>/dev/null; then
                wait "$pid" 2>/dev/null || true
                if [ $attempt -lt 3 ] && grep -q -E 'Address already in use|another server running on port' "$LOGFILE"; then
                    echo "$SCRIPT: port $port was taken meanwhile, trying another one" >&2
                    port=$(free_port)
                    continue 2
                fi
                tail -n 20 "$LOGFILE" >&2 || true
                die "mariadbd exited during start (log: $LOGFILE)"
            fi
            if [ $waited -ge $((START_TIMEOUT * 10)) ]; then
                kill -TERM "$pid" 2>/dev/null || true
                die "mariadbd did not answer within ${START_TIMEOUT}s (log: $LOGFILE)"
            fi
            sleep 0.1
            waited=$((waited + 1))
        done
        break
    done

    # Anonymous accounts would match before 'varno' for some hosts and make logins fail in confusing ways.
    admin_sql "DELETE FROM mysql.global_priv WHERE User = '';
        FLUSH PRIVILEGES;
        CREATE OR REPLACE USER 'varno'@'127.0.0.1' IDENTIFIED BY '$password';
        CREATE OR REPLACE USER 'varno'@'localhost' IDENTIFIED BY '$password';
        GRANT ALL PRIVILEGES ON *.* TO 'varno'@'127.0.0.1' WITH GRANT OPTION;
        GRANT ALL PRIVILEGES ON *.* TO 'varno'@'localhost' WITH GRANT OPTION;
        FLUSH PRIVILEGES;" || die "could not set up the accounts"

    umask 077
    cat >"$ENVFILE.tmp" <<EOF
HOST=127.0.0.1
PORT=$port
USER=varno
PASSWORD=$password
SOCKET=$SOCKET
PIDFILE=$PIDFILE
EOF
    mv -f "$ENVFILE.tmp" "$ENVFILE"
    echo "$SCRIPT: running on 127.0.0.1:$port (pid $pid, settings in $ENVFILE)"
}

case "$ACTION" in
start) do_start ;;
stop) do_stop ;;
restart)
    do_stop
    do_start
    ;;
status)
    if pid=$(server_pid); then
        echo "$SCRIPT: running (pid $pid, port $(env_value PORT))"
    else
        echo "$SCRIPT: not running"
        exit 1
    fi
    ;;
*) die "unknown action '$ACTION' (start|stop|restart|status)" ;;
esac
