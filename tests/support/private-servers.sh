# Sourced by the scripts that run the programs against servers of their own (bench/run.sh,
# tests/faults/faults.sh): a private MariaDB and Firebird server under $WORK, the point-of-sale stand-in
# loaded fresh, and KORVA.XML files pointing at both. The caller sets ROOT, BIN, WORK and POS_DB.
SUPPORT="$ROOT/tests/support"

# Starts both servers (stopped again by private_servers_stop) and reads their settings.
private_servers_start() {
    bash "$SUPPORT/mariadb-server.sh" start "$WORK" >/dev/null
    bash "$SUPPORT/firebird-server.sh" start "$WORK" >/dev/null
    MARIA_SOCKET=$(private_env mariadb SOCKET)
    MARIA_PORT=$(private_env mariadb PORT)
    MARIA_USER=$(private_env mariadb USER)
    MARIA_PASSWORD=$(private_env mariadb PASSWORD)
    FB_PORT=$(private_env firebird PORT)
    FB_PASSWORD=$(private_env firebird PASSWORD)
    # The template is built again when the ERP's schema scripts changed since it was made: a folder kept
    # from an earlier checkout would otherwise post into yesterday's schema.
    local schema
    schema=$(cat "$ROOT"/db/erp/firebird/*.sql | sha1sum | cut -d' ' -f1)
    if [ ! -f "$WORK/erp_template.fdb" ] || [ "$(cat "$WORK/erp_template.schema" 2>/dev/null)" != "$schema" ]; then
        bash "$SUPPORT/erp-template.sh" "$WORK" >/dev/null
        echo "$schema" >"$WORK/erp_template.schema"
    fi
}

private_servers_stop() {
    bash "$SUPPORT/mariadb-server.sh" stop "$WORK" >/dev/null 2>&1 || true
    bash "$SUPPORT/firebird-server.sh" stop "$WORK" >/dev/null 2>&1 || true
}

private_env() { sed -n "s/^$2=//p" "$WORK/$1.env"; }

maria() { mariadb --no-defaults --socket="$MARIA_SOCKET" -uroot -N -B "$@"; }

erp_sql() { # <database file>, statements on stdin
    isql-fb -q -user SYSDBA -password "$FB_PASSWORD" "127.0.0.1/$FB_PORT:$1"
}

# An empty point of sale: the integration schemas dropped and the stand-in loaded again.
fresh_pos() {
    local f
    maria -e "DROP DATABASE IF EXISTS integracao; DROP DATABASE IF EXISTS controle;
              DROP DATABASE IF EXISTS $POS_DB; CREATE DATABASE $POS_DB;"
    for f in "$ROOT"/db/pos/mariadb/*.sql; do
        maria "$POS_DB" <"$f"
    done
}

# One file for both programs: the integrator's connections and the analysis program's ERP login and
# second point-of-sale connection.
write_korva() { # <file> <ERP database file>
    printf '%s\n%s\n%s\n%s\n' "$FB_PASSWORD" "$FB_PASSWORD" "$MARIA_PASSWORD" "$MARIA_PASSWORD" |
        "$BIN/korva" write "$1" erp-server="127.0.0.1/$FB_PORT" erp-engine=0 erp-database="$2" \
            erp-driver-lib=dbxfb.dll erp-admin-user=SYSDBA erp-admin-password=- erp-user=SYSDBA erp-password=- \
            pos-server=127.0.0.1 pos-port="$MARIA_PORT" pos-database="$POS_DB" pos-engine=0 \
            pos-user="$MARIA_USER" pos-password=- pos2-server=127.0.0.1 pos2-database="$POS_DB" \
            pos2-user="$MARIA_USER" pos2-password=- >/dev/null
}
