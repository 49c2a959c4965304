#!/usr/bin/env bash
# Benchmarks of the headless integrator on private MariaDB and Firebird servers (loopback):
#   - posting throughput (coupons/s, statements per coupon) beside the floor, the bare writes of the same
#     coupons (bench/floor), in the same run;
#   - peak resident memory while draining a small and a large backlog;
#   - the one-month sales summary of the analysis program beside its bare statements (when built).
# Prints one table and writes it, with the machine, to bench/RESULTS.md.
#
#   bench/run.sh <build dir> [coupons per PDV for the throughput] [large backlog]
#
# BENCH_PARTS chooses the measurements (default "vazao memoria resumo"); BENCH_PARTS=resumo runs only the
# sales summary. A partial run prints its rows and leaves bench/RESULTS.md alone. The notes below the table
# in RESULTS.md (from its first "## " heading on) are kept when the table is rewritten.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
BIN="$BUILD/bin"
PER_PDV=${2:-30}          # x 2 stores x 2 PDVs
LARGE=${3:-10000}         # coupons pending for the large memory run
WORK="$ROOT/.bench"
# The integrator's single-instance lock lives in the temporary folder: a folder of our own keeps other
# copies on this machine (other test runs) from refusing this one, and this one from refusing them.
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"
POS_DB=zanthus
DAY=$(date +%d/%m/%Y)
RESULTS="$ROOT/bench/RESULTS.md"
PARTS=" ${BENCH_PARTS:-vazao memoria resumo} "
part() { [[ $PARTS == *" $1 "* ]]; }

for program in TAV_VARNO_SYNC salesgen korva floor; do
    [ -x "$BIN/$program" ] || {
        echo "bench: $BIN/$program não encontrado (compile antes)" >&2
        exit 2
    }
done
mkdir -p "$WORK"
# shellcheck source=../tests/support/private-servers.sh
source "$ROOT/tests/support/private-servers.sh"
trap private_servers_stop EXIT
private_servers_start

# A fresh point of sale and ERP under <name>, with the generated sales (salesgen options follow).
prepare() { # <name> salesgen options...
    local name=$1
    shift
    fresh_pos
    CONFIG="$WORK/$name"
    ERP_FILE="$CONFIG/erp.fdb"
    rm -rf "$CONFIG"
    mkdir -p "$CONFIG"
    cp "$WORK/erp_template.fdb" "$ERP_FILE"
    write_korva "$CONFIG/KORVA.XML" "$ERP_FILE"
    "$BIN/salesgen" --korva "$CONFIG/KORVA.XML" --seed 5 --date "$DAY" "$@" >"$CONFIG/salesgen.out"
}

# Runs the integrator until nothing is pending; sets SECONDS_TAKEN, PEAK_KB (VmHWM) and STATEMENTS.
integrate() {
    local start end pid rc=0
    start=$(date +%s.%N)
    "$BIN/TAV_VARNO_SYNC" --headless --until-idle --interval 1 --config "$CONFIG" \
        --settings "$CONFIG/TAV_VARNO_SYNC.ini" >"$CONFIG/integrator.out" 2>&1 &
    pid=$!
    PEAK_KB=0
    while kill -0 "$pid" 2>/dev/null; do
        local hwm
        hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$hwm" ] && [ "$hwm" -gt "$PEAK_KB" ] && PEAK_KB=$hwm
        sleep 0.2
    done
    wait "$pid" || rc=$?
    end=$(date +%s.%N)
    [ $rc -eq 0 ] || {
        echo "bench: o integrador terminou com código $rc ($CONFIG/integrator.out)" >&2
        tail -n 20 "$CONFIG/integrator.out" >&2
        exit 1
    }
    SECONDS_TAKEN=$(echo "$end - $start" | bc -l)
    # The time of the cycles themselves, as the floor times its writes only (no start-up, no closing).
    CYCLE_SECONDS=$(sed -n 's/.*Tempo dos ciclos: \([0-9.]*\) s\..*/\1/p' "$CONFIG/integrator.out" | tail -n 1)
    STATEMENTS=$(sed -n 's/.*Instruções enviadas: ERP \([0-9]*\), frente de caixa \([0-9]*\)\..*/\1 + \2/p' \
        "$CONFIG/integrator.out" | bc)
}

coupons() { maria "$POS_DB" -e "SELECT COUNT(*) FROM cupom"; }
fmt() { LC_NUMERIC=C printf "%.${2:-1}f" "$1"; }

ROWS=()
row() { ROWS+=("$(printf '| %s | %s | %s | %s |' "$@")"); }

# 1. Throughput against the floor.
# Three rounds, each the integrator then the floor on the same fresh data; the round with the median ratio
# is reported (single rounds on a shared machine vary by a third).
median_round() { # lines "ratio rest..." on stdin; prints the middle line by ratio
    sort -g | awk '{ l[NR] = $0 } END { print l[int((NR + 1) / 2)] }'
}
ROUNDS=${BENCH_ROUNDS:-3}
if part vazao; then
for round in $(seq "$ROUNDS"); do
    echo "== vazão ($round/$ROUNDS): 2 lojas x 2 PDVs x $PER_PDV cupons, 8 itens e 2 pagamentos por venda" >&2
    prepare vazao --stores 2 --pdvs 2 --coupons "$PER_PDV" --items 8 --payments 2
    cp "$CONFIG/erp.fdb" "$CONFIG/erp_antes.fdb"
    n=$(coupons)
    integrate
    # The floor replays the rows of that run into the ERP as it was before, with the flags pending again.
    maria "$POS_DB" -e "UPDATE cupom SET LV = 0; UPDATE cupom_nao_fiscal SET LV = 0, LV_FECHAMENTO = 0; UPDATE cfe SET LV = 0;"
    mkdir -p "$CONFIG/piso"
    write_korva "$CONFIG/piso/KORVA.XML" "$CONFIG/erp_antes.fdb"
    read -r _ floor_n _ floor_stmts _ floor_secs < <("$BIN/floor" --korva "$CONFIG/piso/KORVA.XML" --source "$CONFIG/erp.fdb")
    echo "$(echo "$CYCLE_SECONDS / $floor_secs" | bc -l) $n $STATEMENTS $CYCLE_SECONDS $SECONDS_TAKEN $floor_n $floor_stmts $floor_secs"
done >"$WORK/vazao-rodadas.txt"
read -r ratio n statements integ_secs integ_wall floor_n floor_stmts floor_secs < <(median_round <"$WORK/vazao-rodadas.txt")
ratios=$(sort -g "$WORK/vazao-rodadas.txt" | awk '{ printf "%s%.2f", (NR > 1 ? ", " : ""), $1 }')
integ_rate=$(echo "$n / $integ_secs" | bc -l)
integ_stmt=$(echo "$statements / $n" | bc -l)
floor_rate=$(echo "$floor_n / $floor_secs" | bc -l)
floor_stmt=$(echo "$floor_stmts / $floor_n" | bc -l)
row "Lançamento: integrador sem janela ($n cupons)" "$(fmt "$integ_rate") cupons/s" "$(fmt "$integ_stmt") instruções/cupom" "$(fmt "$integ_secs") s nos ciclos ($(fmt "$integ_wall") s com início e fechamento)"
row "Lançamento: piso (só as gravações, mesmos cupons)" "$(fmt "$floor_rate") cupons/s" "$(fmt "$floor_stmt") instruções/cupom" "$(fmt "$floor_secs") s"
row "Razão integrador / piso (mediana de $ROUNDS rodadas)" "$(fmt "$ratio" 2)×" "meta ≤ 1,5×; rodadas: $ratios" ""
fi

# 2. Peak resident memory: a small and a large backlog.
part memoria && for backlog in 100 "$LARGE"; do
    echo "== memória: $backlog cupons pendentes"
    prepare "memoria$backlog" --stores 1 --pdvs 1 --coupons "$backlog"
    integrate
    row "Memória residente máxima (VmHWM), $backlog cupons pendentes" "$((PEAK_KB / 1024)) MiB" "" "$(fmt "$SECONDS_TAKEN") s"
done

# 3. One month of the sales summary for five stores, when the analysis program is built. The program reports
# where its time went (VARNO_RESUMO_TEMPOS); the summary runs three times and the median is kept.
if part resumo && [ -x "$BIN/Quentara" ]; then
    echo "== Resumo de Vendas: 5 lojas, um mês"
    first=$(date -d "-29 days" +%d/%m/%Y)
    prepare resumo --stores 5 --pdvs 1 --days 30 --coupons 10
    integrate
    for round in 1 2 3; do
        start=$(date +%s.%N)
        (cd "$CONFIG" && VARNO_RESUMO_TEMPOS=1 QT_QPA_PLATFORM=offscreen "$BIN/Quentara" --resumo \
            --lojas 1,2,3,4,5 --de "$first" --ate "$DAY" >"$CONFIG/quentara.out" 2>"$CONFIG/quentara.err") || true
        q_secs=$(echo "$(date +%s.%N) - $start" | bc -l)
        start=$(date +%s.%N)
        bash "$ROOT/bench/resumo-bare.sh" "$WORK" "$POS_DB" "$ERP_FILE" 1,2,3,4,5 "$first" "$DAY" >"$CONFIG/bare.out"
        b_secs=$(echo "$(date +%s.%N) - $start" | bc -l)
        echo "$(echo "$q_secs / $b_secs" | bc -l) $q_secs $b_secs $(sed -n 's/^timings ms: //p' "$CONFIG/quentara.err" | tr ' ' ',')"
    done >"$WORK/resumo-rodadas.txt"
    read -r q_ratio q_secs b_secs q_timings < <(median_round <"$WORK/resumo-rodadas.txt")
    q_ratios=$(sort -g "$WORK/resumo-rodadas.txt" | awk '{ printf "%s%.2f", (NR > 1 ? ", " : ""), $1 }')
    q_rows=$(grep -c '^[0-9][0-9]/' "$CONFIG/quentara.out" || true)
    q_diff=$(sed -n 's/^Linhas com diferença: //p' "$CONFIG/quentara.out")
    row "Resumo de Vendas, 5 lojas, 1 mês: Quentara --resumo ($q_rows linhas, $q_diff com diferença)" "$(fmt "$q_secs") s" "instruções puras: $(fmt "$b_secs") s" "$(fmt "$q_ratio" 2)× (meta ≤ 1,2×; rodadas: $q_ratios)"
    row "Resumo de Vendas: onde vai o tempo (ms)" "${q_timings//,/ }" "" ""
elif part resumo; then
    row "Resumo de Vendas, 5 lojas, 1 mês: Quentara --resumo" "n/d" "Quentara não compilado" ""
fi

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
cores=$(nproc)
ram=$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
debian=$(cat /etc/debian_version 2>/dev/null || echo "?")
if [ "$PARTS" != " vazao memoria resumo " ]; then
    echo "Medições parciais ($PARTS); $RESULTS não foi alterado."
    printf '%s\n' "${ROWS[@]}"
    exit 0
fi
notes=""
[ -f "$RESULTS" ] && notes=$(sed -n '/^## /,$p' "$RESULTS")
{
    echo "# Resultados das medições"
    echo
    echo "Data: $(date '+%d/%m/%Y %H:%M'). Máquina: $cpu, $cores núcleo(s), $ram de RAM, Debian $debian."
    echo "Servidores MariaDB e Firebird privados em 127.0.0.1; carga média da máquina ao terminar: $(cut -d' ' -f1-3 /proc/loadavg)."
    echo
    echo "| Medida | Valor | Detalhe | Tempo |"
    echo "|---|---|---|---|"
    printf '%s\n' "${ROWS[@]}"
    if [ -n "$notes" ]; then
        echo
        echo "$notes"
    fi
} >"$RESULTS.new"
mv -f "$RESULTS.new" "$RESULTS"
cat "$RESULTS"
