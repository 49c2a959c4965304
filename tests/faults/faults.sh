#!/usr/bin/env bash
# Faults while the headless integrator drains a backlog: SIGKILL at a fixed point (waiting at the coupon
# register) and at random points, and the point-of-sale MariaDB and the ERP's Firebird server stopped and
# started again under its feet (both forms; the long one has more coupons and faults). Afterwards the ERP must
# hold exactly what a clean, undisturbed run of the same generated sales posts: per table, store, day and
# PDV the same row counts and sums, and every read flag on the point of sale set.
#
#   faults.sh <bin dir> <work dir> [short|long] [seed]
#
# The servers are private to <work dir> (this script stops them), never the shared ones of the test run.
# Exit 0 when both runs agree; 1 with the differing lines otherwise.
set -euo pipefail

BIN=$(cd "$1" && pwd)
mkdir -p "$2"
WORK=$(cd "$2" && pwd)
MODE=${3:-short}
SEED=${4:-$((RANDOM * 32768 + RANDOM))}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
# The integrator's single-instance lock lives in the temporary folder: a folder of our own keeps other
# copies on this machine (other test runs) from refusing this one, and this one from refusing them.
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"
POS_DB=zanthus
DAY=$(date +%d/%m/%Y)

case "$MODE" in
short) STORES=2 PDVS=1 COUPONS=100 FAULTS=10 ;;
long) STORES=3 PDVS=2 COUPONS=300 FAULTS=40 ;;
*)
    echo "faults.sh: unknown mode '$MODE' (short|long)" >&2
    exit 2
    ;;
esac
RANDOM=$((SEED % 32768))
echo "== faults: mode $MODE, seed $SEED, $STORES stores x $PDVS PDVs x $COUPONS coupons"

for program in TAV_VARNO_SYNC salesgen korva; do
    [ -x "$BIN/$program" ] || {
        echo "faults.sh: $BIN/$program not found (build first)" >&2
        exit 2
    }
done

# shellcheck source=../support/private-servers.sh
source "$ROOT/tests/support/private-servers.sh"
INTEGRATOR_PID=
cleanup() {
    [ -n "$INTEGRATOR_PID" ] && kill -KILL "$INTEGRATOR_PID" 2>/dev/null || true
    private_servers_stop
}
trap cleanup EXIT
private_servers_start

# A fresh point of sale and a fresh ERP file, the generated sales of the seed in both.
prepare() { # <name>
    local name=$1
    fresh_pos
    ERP_FILE="$WORK/erp_$name.fdb"
    rm -f "$ERP_FILE"
    cp "$WORK/erp_template.fdb" "$ERP_FILE"
    CONFIG="$WORK/$name"
    rm -rf "$CONFIG"
    mkdir -p "$CONFIG"
    write_korva "$CONFIG/KORVA.XML" "$ERP_FILE"
    "$BIN/salesgen" --korva "$CONFIG/KORVA.XML" --seed 11 --stores "$STORES" --pdvs "$PDVS" \
        --coupons "$COUPONS" --date "$DAY" >"$CONFIG/salesgen.out"
}

integrator() { # [extra options]; runs in the background, pid in INTEGRATOR_PID
    "$BIN/TAV_VARNO_SYNC" --headless --interval 1 --config "$CONFIG" --settings "$CONFIG/TAV_VARNO_SYNC.ini" "$@" \
        >>"$CONFIG/integrator.out" 2>&1 &
    INTEGRATOR_PID=$!
}

# Waits until the integrator has started once more since the last call and has posted something (or gave
# up), so that the faults fall into the posting rather than into the program's start.
STARTS=0
started() {
    local waited=0 n
    while [ $waited -lt 300 ] && kill -0 "$INTEGRATOR_PID" 2>/dev/null; do
        n=$(grep -c "Varno Sync iniciado" "$CONFIG/integrator.out" || true)
        if [ "$n" -gt "$STARTS" ]; then
            STARTS=$n
            break
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    # After a kill the server can hold the dead process's locks for a while: wait for posting to move.
    local before
    before=$(pending)
    waited=0
    while [ $waited -lt 300 ] && kill -0 "$INTEGRATOR_PID" 2>/dev/null && [ "$(pending)" = "$before" ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
}

drain() { # the last, undisturbed run until nothing is pending
    local rc=0
    integrator --until-idle
    wait "$INTEGRATOR_PID" || rc=$?
    INTEGRATOR_PID=
    if [ $rc -ne 0 ]; then
        echo "faults.sh: the integrator ended with code $rc (output: $CONFIG/integrator.out)" >&2
        tail -n 20 "$CONFIG/integrator.out" >&2
        exit 1
    fi
}

pending() {
    maria "$POS_DB" -e "SELECT
        (SELECT COUNT(*) FROM cupom WHERE COALESCE(LV, 0) <> 1) +
        (SELECT COUNT(*) FROM cupom_nao_fiscal WHERE COALESCE(LV, 0) <> 1
            OR (CUPOM_FECHAMENTO > 0 AND COALESCE(LV_FECHAMENTO, 0) <> 1)) +
        (SELECT COUNT(*) FROM cfe WHERE COALESCE(LV, 0) <> 1) +
        (SELECT COUNT(*) FROM mapa_resumo WHERE COALESCE(LV, 0) <> 1)"
}

# What the integrator wrote, per table and store, day and PDV: row count and a sum of amounts.
snapshot() { # <output file>
    erp_sql "$ERP_FILE" <<'EOF' | awk 'NF > 0 && $1 ~ /^TAB_/' | sort >"$1"
SET HEADING OFF;
SELECT 'TAB_PRODUTO_PDV', COD_LOJA, DTA_SAIDA, NUM_PDV, COUNT(*), SUM(VAL_TOTAL_PRODUTO), SUM(QTD_TOTAL_PRODUTO),
       SUM(VAL_DEB_ICMS_FISC) FROM TAB_PRODUTO_PDV GROUP BY 2, 3, 4;
SELECT 'TAB_CUPOM_FINALIZADORA', COD_LOJA, DTA_VENDA, NUM_PDV, COUNT(*), SUM(VAL_RECEBIDO), SUM(VAL_LIQUIDO), SUM(VAL_TROCO)
       FROM TAB_CUPOM_FINALIZADORA GROUP BY 2, 3, 4;
SELECT 'TAB_CUPOM_PDV', COD_LOJA, DTA_VENDA, NUM_PDV, COUNT(*), SUM(VAL_LIQUIDO), 0, 0 FROM TAB_CUPOM_PDV GROUP BY 2, 3, 4;
SELECT 'TAB_FLUXO', COD_LOJA, DTA_ENTRADA, NUM_PDV, COUNT(*), SUM(VAL_PARCELA), SUM(NUM_PARCELA), 0 FROM TAB_FLUXO
       GROUP BY 2, 3, 4;
SELECT 'TAB_CAIXA_MOV_TEMP', COD_LOJA, DTA_MOV, COD_CAIXA, COUNT(*), SUM(VALOR_MOV), SUM(COD_TIPO), 0
       FROM TAB_CAIXA_MOV_TEMP GROUP BY 2, 3, 4;
SELECT 'TAB_SEQ_CUPOM', COD_LOJA, DTA_SEQ, NUM_PDV, COUNT(*), SUM(NUM_SEQ), SUM(COALESCE(NUM_CFE, 0)),
       SUM(IIF(FLG_CANCELADO = 'S', 1, 0)) FROM TAB_SEQ_CUPOM GROUP BY 2, 3, 4;
SELECT 'TAB_CUPOM_CANCELADO', COD_LOJA, DTA_SEQ, NUM_PDV, COUNT(*), SUM(NUM_SEQ), 0, 0 FROM TAB_CUPOM_CANCELADO
       GROUP BY 2, 3, 4;
SELECT 'TAB_MR', COD_LOJA, DTA_LANCAMENTO, NUM_PDV, COUNT(*), 0, 0, 0 FROM TAB_MR GROUP BY 2, 3, 4;
SELECT 'TAB_LOG_VENDA', COD_LOJA, CAST(DTA_VENDA AS DATE), 0, COUNT(*), 0, 0, 0 FROM TAB_LOG_VENDA GROUP BY 2, 3;
SELECT 'TAB_CLIENTE', 0, CURRENT_DATE, 0, COUNT(*), 0, 0, 0 FROM TAB_CLIENTE;
SELECT 'TAB_LOJA_CLIENTE', 0, CURRENT_DATE, 0, COUNT(*), 0, 0, 0 FROM TAB_LOJA_CLIENTE;
EOF
    [ -s "$1" ] || {
        echo "faults.sh: the comparison query gave no result on $ERP_FILE" >&2
        exit 1
    }
}

# 1. The clean run.
echo "== clean run"
prepare clean
drain
snapshot "$WORK/clean.txt"
[ "$(pending)" = 0 ] || {
    echo "faults.sh: the clean run left $(pending) row(s) pending" >&2
    exit 1
}

# 2. The same sales under faults. First a kill at a fixed point: the register row of the first coupon is
# held by an uncommitted insert of another session, so the integrator waits right at the register, after
# the posting; it dies there. Whatever it committed before must still let the next run finish the coupon.
echo "== run with faults"
prepare fault
read -r b_loja b_pdv b_cupom b_dia < <(maria "$POS_DB" -e \
    "SELECT NUMERO_LOJA, PDV, CUPOM, DATE(DATA) FROM cupom WHERE TIPO_OPERACAO = 'VENDA' ORDER BY DATA LIMIT 1")
rm -f "$WORK/bloqueio.fifo"
mkfifo "$WORK/bloqueio.fifo"
isql-fb -q -user SYSDBA -password "$FB_PASSWORD" "127.0.0.1/$FB_PORT:$ERP_FILE" <"$WORK/bloqueio.fifo" \
    >"$WORK/bloqueio.out" 2>&1 &
BLOCKER_PID=$!
exec 7>"$WORK/bloqueio.fifo"
echo "INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO)
      VALUES ($b_loja, '$b_dia', $b_pdv, $b_cupom, 'N');" >&7
integrator
waited=0
# Waiting at the register shows as an integrator that stops moving on that coupon; 20 s are plenty.
while [ $waited -lt 200 ] && [ "$(maria "$POS_DB" -e "SELECT COALESCE(LV, 0) FROM cupom WHERE NUMERO_LOJA = $b_loja
        AND PDV = $b_pdv AND CUPOM = $b_cupom AND DATE(DATA) = '$b_dia'")" != 1 ]; do
    sleep 0.1
    waited=$((waited + 1))
done
sleep 2
echo "   SIGKILL of the integrator held at the register row of coupon $b_cupom (store $b_loja, PDV $b_pdv)"
kill -KILL "$INTEGRATOR_PID" 2>/dev/null || true
wait "$INTEGRATOR_PID" 2>/dev/null || true
INTEGRATOR_PID=
echo "ROLLBACK;" >&7
exec 7>&-
wait "$BLOCKER_PID" || true
faults=1
while [ $faults -lt $FAULTS ] && [ "$(pending)" != 0 ]; do
    integrator
    started
    sleep "0.$((RANDOM % 10))"
    # The first two faults restart each database server once, then chance decides (a third of the faults
    # are restarts); every fault ends with a SIGKILL.
    case $faults in
    1) action=0 ;;
    2) action=1 ;;
    *) action=$((RANDOM % 6)) ;;
    esac
    case $action in
    0)
        echo "   $faults: MariaDB stopped and restarted"
        bash "$SUPPORT/mariadb-server.sh" stop "$WORK" >/dev/null
        sleep "0.$((RANDOM % 10))"
        bash "$SUPPORT/mariadb-server.sh" start "$WORK" >/dev/null
        sleep 1
        ;;
    1)
        echo "   $faults: Firebird stopped and restarted"
        bash "$SUPPORT/firebird-server.sh" stop "$WORK" >/dev/null
        sleep "0.$((RANDOM % 10))"
        bash "$SUPPORT/firebird-server.sh" start "$WORK" >/dev/null
        sleep 1
        ;;
    *) ;;
    esac
    echo "   $faults: SIGKILL of the integrator ($(pending) pending)"
    kill -KILL "$INTEGRATOR_PID" 2>/dev/null || true
    wait "$INTEGRATOR_PID" 2>/dev/null || true
    INTEGRATOR_PID=
    faults=$((faults + 1))
done
drain
snapshot "$WORK/fault.txt"

# 3. Both runs agree.
status=0
left=$(pending)
if [ "$left" != 0 ]; then
    echo "FAILED: $left point-of-sale row(s) without the read flag" >&2
    status=1
fi
if ! diff -u "$WORK/clean.txt" "$WORK/fault.txt" >"$WORK/diff.txt"; then
    echo "FAILED: the ERP differs from the clean run (table, store, day, PDV, rows, sums):" >&2
    grep '^[-+]TAB' "$WORK/diff.txt" >&2
    status=1
fi
# The analysis program reads KORVA.XML from its working folder.
if [ -x "$BIN/Quentara" ]; then
    out=$(cd "$CONFIG" && QT_QPA_PLATFORM=offscreen "$BIN/Quentara" --resumo --lojas "$(seq -s, 1 "$STORES")" \
        --de "$DAY" --ate "$DAY" 2>&1) || true
    differences=$(echo "$out" | sed -n 's/.*Linhas com diferença: \([0-9]*\).*/\1/p' | tail -n 1)
    if [ "$differences" != 0 ]; then
        echo "FAILED: Quentara --resumo did not report 0 rows with differences:" >&2
        echo "$out" | tail -n 20 >&2
        status=1
    else
        echo "== Quentara --resumo: 0 rows with differences"
    fi
else
    echo "== Quentara not built: summary not compared"
fi
[ $status -ne 0 ] || echo "== OK: $faults fault(s) caused, ERP equal to the clean run ($(wc -l <"$WORK/clean.txt") groups)"
exit $status
