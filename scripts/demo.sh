#!/usr/bin/env bash
# The demo: private MariaDB and Firebird servers under .demo/, the stand-in schemas loaded, KORVA.XML beside
# the programs, a generated day of sales posted by the headless integrator and the comparison of both
# sides. The ERP database is reached through the private Firebird server on the loopback, so that the
# integrator's window, Quentara (with its Monitor), Quentara --resumo and salesgen all work at the same time.
#
#   scripts/demo.sh <build dir>
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
BIN="$BUILD/bin"
WORK="$ROOT/.demo"
POS_DB=zanthus
ERP_FILE="$WORK/erp.fdb"
DAY=$(date +%d/%m/%Y)                           # the posted day, compared by Quentara at the end
EARLIER=$(date -d "-1 day" +%d/%m/%Y)           # a day for the sales added while the window is online
mkdir -p "$WORK"
# shellcheck source=tests/support/private-servers.sh disable=SC1091
source "$ROOT/tests/support/private-servers.sh"

# The programs that hold the demo's databases: the demo's own programs (built in $BIN) and anything that has
# the ERP file itself open (an embedded opening of an earlier demo), except the demo's Firebird server.
# One "pid name" line each.
holders() {
    local server="" dir pid exe name fd
    [ -f "$WORK/firebird/firebird.pid" ] && server=$(tr -dc '0-9' <"$WORK/firebird/firebird.pid")
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        if [ "$pid" = "$$" ] || [ "$pid" = "$server" ]; then
            continue
        fi
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
        exe=${exe% (deleted)}
        name=${exe##*/}
        case "$exe" in
        "$BIN/TAV_VARNO_SYNC" | "$BIN/Quentara" | "$BIN/salesgen")
            echo "$pid $name"
            continue
            ;;
        esac
        for fd in "/proc/$pid/fd"/*; do
            if [ "$(readlink "$fd" 2>/dev/null)" = "$ERP_FILE" ]; then
                echo "$pid $name"
                break
            fi
        done
    done
}

running=$(holders)
if [ -n "$running" ]; then
    {
        echo "demo: these programs are using the demo's databases; starting the demo again would replace the"
        echo "databases under them:"
        echo "$running" | while read -r pid name; do echo "  $name (pid $pid)"; done
        echo "Close them (the integrator from its \"Fechar Aplicação\" group, Quentara's window as usual), or"
        echo "stop them (both close as from their windows) with"
        echo "  kill $(echo "$running" | cut -d' ' -f1 | tr '\n' ' ')"
        echo "then run ./run demo again."
    } >&2
    exit 1
fi

echo "== database servers (private MariaDB and Firebird under $WORK)"
private_servers_start
echo "MariaDB on 127.0.0.1:$MARIA_PORT, Firebird on 127.0.0.1:$FB_PORT"

echo "== point of sale: the schema of db/pos/mariadb in the database $POS_DB"
fresh_pos

echo "== ERP: a Firebird database from db/erp/firebird, served by the private server"
# Nobody is attached yet (the server has just started and no demo program runs): the file can be replaced.
cp "$WORK/erp_template.fdb" "$ERP_FILE"

echo "== KORVA.XML beside the programs ($BIN)"
# One file for both programs: the integrator's connections and Quentara's ERP login and second
# point-of-sale connection (CAMPO_60/61/63/64), all on the private servers.
write_korva "$BIN/KORVA.XML" "$ERP_FILE"
"$BIN/korva" show "$BIN/KORVA.XML"

# The integrator's window of the demo goes online as it starts ("Iniciar Online?"); like the databases, the
# settings start afresh with every demo.
printf '[TAV_VARNO_SYNC]\nIniAutomatico=1\n' >"$WORK/TAV_VARNO_SYNC.ini"

echo "== one day of sales: 2 stores, 2 PDVs each (salesgen)"
"$BIN/salesgen" --korva "$BIN/KORVA.XML" --seed 1 --stores 2 --pdvs 2 --days 1 --coupons 60 --date "$DAY"

echo "== Varno Sync without a window until everything pending is posted"
rc=0
"$BIN/TAV_VARNO_SYNC" --headless --until-idle --interval 1 --config "$BIN" --settings "$WORK/TAV_VARNO_SYNC.ini" \
    >"$WORK/integrador.log" 2>&1 || rc=$?
grep -E "iniciado|Ciclo concluído|encerrado" "$WORK/integrador.log" || true
if [ "$rc" -ne 0 ]; then
    if grep -q "já está em execução" "$WORK/integrador.log"; then
        {
            echo "demo: the integrator could not start: another copy of TAV_VARNO_SYNC holds its lock on this"
            echo "machine (one integrator per machine):"
            grep -E "já está em execução|Cópia em execução" "$WORK/integrador.log" | sed 's/^/  /'
            echo "Close that copy (or kill the pid named above) and run ./run demo again."
        } >&2
    else
        {
            echo "demo: the integrator ended with exit code $rc before it had posted the day; its output"
            echo "($WORK/integrador.log) ends with:"
            tail -n 15 "$WORK/integrador.log" | sed 's/^/  /'
        } >&2
    fi
    exit 1
fi

echo "== point of sale x ERP, per store and PDV"
pos_counts() {
    maria "$POS_DB" -e "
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
        erp_sql "$ERP_FILE" 2>/dev/null | awk 'NF == 1 && $1 ~ /^[0-9]+$/ { print $1 }'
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
rc=0
resumo=$(cd "$BIN" && QT_QPA_PLATFORM=offscreen "$BIN/Quentara" --resumo --lojas 1,2 --de "$DAY" --ate "$DAY" 2>&1) ||
    rc=$?
echo "$resumo"
if [ "$rc" -ne 0 ] && ! echo "$resumo" | grep -q "^Linhas com diferença:"; then
    echo "demo: Quentara --resumo could not compare the day (exit code $rc; its message is above)" >&2
    exit 1
fi
echo "$resumo" | grep -qx "Linhas com diferença: 0" || {
    echo "demo: the sales summary found differences between the point of sale and the ERP" >&2
    exit 1
}

cat <<EOF
== done. Everything below works at the same time (both databases are served, none is opened as a file):
  the integrator's window (online at start): $BIN/TAV_VARNO_SYNC --config $BIN --settings $WORK/TAV_VARNO_SYNC.ini
  Quentara (and its Monitor): (cd $BIN && ./Quentara)
  the summary on the console: (cd $BIN && ./Quentara --resumo --lojas 1,2 --de $DAY --ate $DAY)
More sales for the demo's stores and PDVs (stores 1 and 2, PDVs 1 and 2) while the window is online; each
command writes one whole day, so give each run a day of its own ($DAY is the day already posted):
  $BIN/salesgen --korva $BIN/KORVA.XML --seed 2 --stores 2 --pdvs 2 --coupons 20 --date $EARLIER
  (cd $BIN && ./Quentara --resumo --lojas 1,2 --de $EARLIER --ate $EARLIER)
To stop the servers:
  bash tests/support/mariadb-server.sh stop $WORK; bash tests/support/firebird-server.sh stop $WORK
EOF
