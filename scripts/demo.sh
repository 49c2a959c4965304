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
DAY=$(date +%d/%m/%Y) # the posted day, compared by Quentara at the end
mkdir -p "$DEMO"

echo "== database servers (private MariaDB and Firebird under $DEMO)"
bash "$ROOT/tests/support/mariadb-server.sh" start "$DEMO"
# shellcheck disable=SC1091
source <(grep -E '^(HOST|PORT|USER|PASSWORD|SOCKET)=' "$DEMO/mariadb.env" | sed 's/^/MARIA_/')

echo "== point of sale: the schema of db/pos/mariadb in the database $POS_DB"
mariadb --no-defaults --socket="$MARIA_SOCKET" -uroot -e \
    "DROP DATABASE IF EXISTS integracao; DROP DATABASE IF EXISTS controle; DROP DATABASE IF EXISTS $POS_DB; CREATE DATABASE $POS_DB;"
for f in "$ROOT"/db/pos/mariadb/*.sql; do
    mariadb --no-defaults --socket="$MARIA_SOCKET" -uroot "$POS_DB" <"$f"
done

echo "== ERP: a Firebird database from db/erp/firebird"
bash "$ROOT/tests/support/erp-template.sh" "$DEMO" >/dev/null
cp "$DEMO/erp_template.fdb" "$DEMO/erp.fdb"

echo "== KORVA.XML beside the programs ($BIN)"
# Quentara opens a second point-of-sale connection (CAMPO_60/61/63/64) besides the integrator's; both go to
# the same private server (the port, CAMPO_77, is shared).
printf '%s\n%s\n%s\n' "masterkey" "$MARIA_PASSWORD" "$MARIA_PASSWORD" | "$BIN/korva" write "$BIN/KORVA.XML" \
    erp-server=localhost erp-engine=0 erp-database="$DEMO/erp.fdb" erp-driver-lib=dbxfb.dll \
    erp-user=SYSDBA erp-password=- \
    pos-server="$MARIA_HOST" pos-port="$MARIA_PORT" pos-database="$POS_DB" pos-engine=0 \
    pos-user="$MARIA_USER" pos-password=- \
    pos2-server="$MARIA_HOST" pos2-database="$POS_DB" pos2-user="$MARIA_USER" pos2-password=-
"$BIN/korva" show "$BIN/KORVA.XML"

echo "== one day of sales: 2 stores, 2 PDVs each (salesgen)"
"$BIN/salesgen" --korva "$BIN/KORVA.XML" --seed 1 --stores 2 --pdvs 2 --days 1 --coupons 60 --date "$DAY"

echo "== Varno Sync without a window until everything pending is posted"
"$BIN/TAV_VARNO_SYNC" --headless --until-idle --interval 1 --config "$BIN" --settings "$DEMO/TAV_VARNO_SYNC.ini" |
    grep -E "iniciado|Ciclo concluído|encerrado" || true

echo "== point of sale x ERP, per store and PDV"
pos_counts() {
    mariadb --no-defaults --socket="$MARIA_SOCKET" -uroot -N -B "$POS_DB" -e "
        SELECT c.NUMERO_LOJA, c.PDV, COUNT(*),
               (SELECT COUNT(*) FROM venda v WHERE v.NUMERO_LOJA = c.NUMERO_LOJA AND v.PDV = c.PDV
                  AND NOT EXISTS (SELECT 1 FROM cupom k WHERE k.TIPO_OPERACAO = 'CANCELAMENTO'
                      AND k.CUPOM_CANCELADO = v.CUPOM AND k.PDV = v.PDV AND k.NUMERO_LOJA = v.NUMERO_LOJA)),
               (SELECT COUNT(*) FROM financeiro f WHERE f.NUMERO_LOJA = c.NUMERO_LOJA AND f.PDV = c.PDV
                  AND NOT EXISTS (SELECT 1 FROM cupom k WHERE k.TIPO_OPERACAO = 'CANCELAMENTO'
                      AND k.CUPOM_CANCELADO = f.CUPOM AND k.PDV = f.PDV AND k.NUMERO_LOJA = f.NUMERO_LOJA)),
               SUM(COALESCE(c.LV, 0) = 1)
        FROM cupom c GROUP BY c.NUMERO_LOJA, c.PDV ORDER BY 1, 2"
}
erp_count() { # <table> <store column> <pdv column> <store> <pdv>
    echo "SELECT COUNT(*) FROM $1 WHERE $2 = $4 AND $3 = $5;" |
        isql-fb -q "$DEMO/erp.fdb" -user SYSDBA 2>/dev/null | awk 'NF == 1 && $1 ~ /^[0-9]+$/ { print $1 }'
}
# The ERP's register counts the cash movements (opening, closing, withdrawals) besides the coupons; the
# items and payments of cancelled sales are left out on both sides (the ERP reverses them).
printf '%-5s %-4s | %-25s | %-25s\n' "Store" "PDV" "POS: coupons/items/paymt" "ERP: register/items/paymt"
pos_counts | while read -r loja pdv cupons itens pagamentos lidos; do
    e_cupons=$(erp_count TAB_SEQ_CUPOM COD_LOJA NUM_PDV "$loja" "$pdv")
    e_itens=$(erp_count TAB_PRODUTO_PDV COD_LOJA NUM_PDV "$loja" "$pdv")
    e_pgto=$(erp_count TAB_CUPOM_FINALIZADORA COD_LOJA NUM_PDV "$loja" "$pdv")
    printf '%-5s %-4s | %6s %7s %7s  | %6s %7s %7s   (%s of %s coupons marked read)\n' \
        "$loja" "$pdv" "$cupons" "$itens" "$pagamentos" "$e_cupons" "$e_itens" "$e_pgto" "$lidos" "$cupons"
done

echo "== Quentara --resumo: sales summary of $DAY, stores 1 and 2 (KORVA.XML of the working folder)"
resumo=$(cd "$BIN" && QT_QPA_PLATFORM=offscreen "$BIN/Quentara" --resumo --lojas 1,2 --de "$DAY" --ate "$DAY")
echo "$resumo"
echo "$resumo" | grep -qx "Linhas com diferença: 0" || {
    echo "demo: the sales summary found differences between the point of sale and the ERP" >&2
    exit 1
}

echo "== done. The windows on this data (one at a time: the ERP file is opened embedded, without a server):"
echo "  (cd $BIN && ./Quentara)"
echo "  $BIN/TAV_VARNO_SYNC --config $BIN --settings $DEMO/TAV_VARNO_SYNC.ini"
echo "To stop the servers: tests/support/mariadb-server.sh stop $DEMO"
