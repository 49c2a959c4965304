#!/usr/bin/env bash
# The demo: private databases under .demo/, the stand-in schemas loaded, KORVA.XML beside the programs,
# a generated day of sales posted by the headless integrator and the comparison of both sides.
#
#   scripts/demo.sh <build dir>
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
BIN="$BUILD/bin"
DEMO="$ROOT/.demo"
POS_DB=zanthus
mkdir -p "$DEMO"

echo "== servidores de banco de dados (MariaDB e Firebird privados em $DEMO)"
bash "$ROOT/tests/support/mariadb-server.sh" start "$DEMO"
# shellcheck disable=SC1091
source <(grep -E '^(HOST|PORT|USER|PASSWORD|SOCKET)=' "$DEMO/mariadb.env" | sed 's/^/MARIA_/')

echo "== frente de caixa: esquema de db/pos/mariadb no banco $POS_DB"
mariadb --no-defaults --socket="$MARIA_SOCKET" -uroot -e \
    "DROP DATABASE IF EXISTS integracao; DROP DATABASE IF EXISTS controle; DROP DATABASE IF EXISTS $POS_DB; CREATE DATABASE $POS_DB;"
for f in "$ROOT"/db/pos/mariadb/*.sql; do
    mariadb --no-defaults --socket="$MARIA_SOCKET" -uroot "$POS_DB" <"$f"
done

echo "== ERP: banco Firebird a partir de db/erp/firebird"
bash "$ROOT/tests/support/erp-template.sh" "$DEMO" >/dev/null
cp "$DEMO/erp_template.fdb" "$DEMO/erp.fdb"

echo "== KORVA.XML ao lado dos programas ($BIN)"
printf '%s\n%s\n' "masterkey" "$MARIA_PASSWORD" | "$BIN/korva" write "$BIN/KORVA.XML" \
    erp-server=localhost erp-engine=0 erp-database="$DEMO/erp.fdb" erp-driver-lib=dbxfb.dll \
    erp-user=SYSDBA erp-password=- \
    pos-server="$MARIA_HOST" pos-port="$MARIA_PORT" pos-database="$POS_DB" pos-engine=0 \
    pos-user="$MARIA_USER" pos-password=-
"$BIN/korva" show "$BIN/KORVA.XML"

for step in "$ROOT"/scripts/demo.d/*.sh; do
    [ -e "$step" ] || continue
    bash "$step" "$BUILD" "$DEMO"
done

echo "== pronto. Para parar os servidores: tests/support/mariadb-server.sh stop $DEMO"
