#!/usr/bin/env bash
# A private Firebird 3 server for the tests and the demo: its own root folder, security database and SYSDBA
# password under <dir>/firebird, listening on 127.0.0.1 only.
#
#   firebird-server.sh start|stop|status <dir>
#
# start writes <dir>/firebird.env (HOST, PORT, USER, PASSWORD, ROOT, PIDFILE). A later start reuses the port
# and password recorded there. Databases are reached as 127.0.0.1/<PORT>:<absolute path>.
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

[ $# -eq 2 ] || die "usage: $SCRIPT start|stop|status <dir>"
ACTION=$1
mkdir -p "$2"
DIR=$(cd "$2" && pwd)
ROOT="$DIR/firebird"
SECDB="$ROOT/security3.fdb"
PIDFILE="$ROOT/firebird.pid"
LOGFILE="$ROOT/server.out"
ENVFILE="$DIR/firebird.env"
CONF_DIR=/etc/firebird/3.0
LIB_ROOT=/usr/lib/x86_64-linux-gnu/firebird/3.0
SERVER=/usr/sbin/firebird
START_TIMEOUT=30
STOP_TIMEOUT=30

[ -x "$SERVER" ] || die "$SERVER not found (run scripts/deps.sh)"
command -v isql-fb >/dev/null 2>&1 || die "isql-fb not found (run scripts/deps.sh)"

env_value() {
    [ -f "$ENVFILE" ] || return 0
    sed -n "s/^$1=//p" "$ENVFILE" | tail -n 1
}

# A pid file left by an interrupted run may name a process that is no longer ours: only a firebird server
# whose environment points at this root counts.
server_pid() {
    [ -f "$PIDFILE" ] || return 1
    local pid environ
    pid=$(tr -dc '0-9' <"$PIDFILE")
    [ -n "$pid" ] && [ -r "/proc/$pid/environ" ] || return 1
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$SERVER" ] || return 1
    environ=$(tr '\0' '\n' <"/proc/$pid/environ")
    [[ $'\n'"$environ"$'\n' == *$'\n'"FIREBIRD=$ROOT"$'\n'* ]] || return 1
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

# Settings this server must not inherit from the system file are removed before ours are appended, so
# there is exactly one value for each.
write_config() {
    local port=$1 key
    local keys=(RemoteServicePort RemoteBindAddress SecurityDatabase AuthServer UserManager)
    cp "$CONF_DIR/firebird.conf" "$ROOT/firebird.conf"
    for key in "${keys[@]}"; do
        sed -i -E "/^[[:space:]]*$key[[:space:]]*=/d" "$ROOT/firebird.conf"
    done
    cat >>"$ROOT/firebird.conf" <<EOF

# private server of the test environment
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $SECDB
AuthServer = Srp, Legacy_Auth
UserManager = Srp
EOF
    cp "$CONF_DIR/databases.conf" "$CONF_DIR/plugins.conf" "$CONF_DIR/fbtrace.conf" "$ROOT/"
    cp "$LIB_ROOT/firebird.msg" "$ROOT/"
    # With FIREBIRD pointing here, the engine may look for its modules below this folder as well.
    local sub
    for sub in intl plugins lib UDF; do
        [ -e "$LIB_ROOT/$sub" ] && ln -sfn "$LIB_ROOT/$sub" "$ROOT/$sub"
    done
    [ -e "$CONF_DIR/fbintl.conf" ] && ln -sfn "$CONF_DIR/fbintl.conf" "$ROOT/fbintl.conf"
    return 0
}

create_security_db() {
    local password=$1
    rm -f "$SECDB"
    FIREBIRD="$ROOT" FIREBIRD_LOCK="$ROOT/lock" isql-fb -q >"$ROOT/security.log" 2>&1 <<EOF ||
create database '$SECDB' user 'SYSDBA';
create user SYSDBA password '$password' using plugin Srp;
commit;
EOF
        {
            cat "$ROOT/security.log" >&2
            rm -f "$SECDB"
            die "could not create the security database $SECDB"
        }
    # isql reports SQL errors without a failing exit code when it reads from standard input.
    if grep -q -E 'Statement failed|SQLSTATE|error' "$ROOT/security.log"; then
        cat "$ROOT/security.log" >&2
        rm -f "$SECDB"
        die "could not create the security database $SECDB"
    fi
}

do_stop() {
    local pid waited=0
    if ! pid=$(server_pid); then
        rm -f "$PIDFILE"
        return 0
    fi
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
    rm -f "$PIDFILE"
    echo "$SCRIPT: stopped"
}

do_start() {
    local port password pid waited=0

    mkdir -p "$ROOT/lock"
    do_stop >/dev/null

    port=$(env_value PORT)
    password=$(env_value PASSWORD)
    if [ -z "$port" ] || port_in_use "$port"; then
        port=$(free_port)
    fi
    write_config "$port"
    # A security database whose password we no longer know is useless: build a new one.
    if [ -z "$password" ] || [ ! -f "$SECDB" ]; then
        password=$(random_password)
        create_security_db "$password"
    fi

    # A server that does not listen in time (its port taken between the choice and its bind, by another
    # server starting beside it) is stopped and started again on another port, twice at most.
    local attempt
    for attempt in 1 2 3; do
        FIREBIRD="$ROOT" FIREBIRD_LOCK="$ROOT/lock" setsid "$SERVER" </dev/null >>"$LOGFILE" 2>&1 &
        pid=$!
        echo "$pid" >"$PIDFILE"
        waited=0
        until port_in_use "$port"; do
            if ! kill -0 "$pid" 2>/dev/null; then
                tail -n 20 "$LOGFILE" >&2 || true
                tail -n 20 "$ROOT/firebird.log" >&2 2>/dev/null || true
                rm -f "$PIDFILE"
                die "firebird exited during start (logs: $LOGFILE, $ROOT/firebird.log)"
            fi
            [ $waited -lt $((START_TIMEOUT * 10)) ] || break
            sleep 0.1
            waited=$((waited + 1))
        done
        port_in_use "$port" && break
        kill -TERM "$pid" 2>/dev/null || true
        sleep 1
        kill -KILL "$pid" 2>/dev/null || true
        rm -f "$PIDFILE"
        [ "$attempt" -lt 3 ] || die "firebird did not listen on port $port within ${START_TIMEOUT}s (3 tries)"
        echo "$SCRIPT: firebird did not listen on port $port within ${START_TIMEOUT}s; trying another port" >&2
        port=$(free_port)
        write_config "$port"
    done

    umask 077
    cat >"$ENVFILE.tmp" <<EOF
HOST=127.0.0.1
PORT=$port
USER=SYSDBA
PASSWORD=$password
ROOT=$ROOT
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
