#!/usr/bin/env bash
# Benchmarks of the headless integrator on private MariaDB and Firebird servers (loopback):
#   - posting throughput (coupons/s, statements, ERP transactions and page writes per coupon) beside three
#     floors in the same round, each replaying every write the integrator committed (bench/floor): committed
#     one by one, in the integrator's transactions (one per coupon), and in those transactions with the
#     statements kept across them through the Firebird client API;
#   - peak resident memory while draining a small and a large backlog;
#   - the one-month sales summary of the analysis program beside its bare statements (when built);
#   - 1, 2 and 4 integrators at once, each on its own point of sale (its own MariaDB server and store) and its
#     own folder, all posting into one ERP on the one Firebird server: aggregate throughput, lock waits and
#     conflicts, occurrences, and each store's ERP rows held against a run of that store alone.
# Prints one table and writes it, with the machine, to bench/RESULTS.md below the marker line (the analysis
# written above it stays).
#
#   bench/run.sh <build dir> [coupons per PDV for the throughput] [large backlog]
#   BENCH_MONITOR=1 has every integrator run write each statement it sends to <its folder>/monitor.txt;
#   BENCH_ROUNDS (3) rounds of the throughput; BENCH_CONCURRENT_COUPONS (60) coupons per PDV of each store in
#   the runs with several integrators; BENCH_CONCURRENT_ROUNDS (3) rounds of those; BENCH_ONLY, a list of
#   throughput, memory (with the sales summary), resumo (the sales summary alone) and concurrent, runs only
#   those parts.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
BIN="$BUILD/bin"
PER_PDV=${2:-30}          # x 2 stores x 2 PDVs
LARGE=${3:-10000}         # coupons pending for the large memory run
WORK="$ROOT/.bench"
# The integrator's single-instance lock is machine-wide unless VARNO_LOCK_DIR names a folder: a folder of our
# own keeps other copies on this machine (other test runs) from refusing this one, and this one from refusing
# them; each of several integrators at once (standing for several machines) gets its own.
export TMPDIR="$WORK/tmp"
export VARNO_LOCK_DIR="$TMPDIR"
mkdir -p "$TMPDIR"
POS_DB=zanthus
DAY=$(date +%d/%m/%Y)
RESULTS="$ROOT/bench/RESULTS.md"

for program in TAV_VARNO_SYNC salesgen korva floor; do
    [ -x "$BIN/$program" ] || {
        echo "bench: $BIN/$program não encontrado (compile antes)" >&2
        exit 2
    }
done
mkdir -p "$WORK"
# shellcheck source=../tests/support/private-servers.sh
source "$ROOT/tests/support/private-servers.sh"
# shellcheck source=../tests/support/erp-compare.sh
source "$ROOT/tests/support/erp-compare.sh"
MAX_INTEGRATORS=4
stop_all() {
    local n
    for n in $(seq "$MAX_INTEGRATORS"); do
        bash "$SUPPORT/mariadb-server.sh" stop "$WORK/pos$n" >/dev/null 2>&1 || true
    done
    private_servers_stop
}
trap stop_all EXIT
private_servers_start
MAIN_MARIA=("$MARIA_SOCKET" "$MARIA_PORT" "$MARIA_USER" "$MARIA_PASSWORD")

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

# Runs the integrator until nothing is pending; sets SECONDS_TAKEN, PEAK_KB (VmHWM) and STATEMENTS. With
# RECORD_WRITES naming a file, the integrator records there every write it commits (for the floors).
integrate() {
    local start end pid rc=0
    start=$(date +%s.%N)
    VARNO_RECORD_WRITES=${RECORD_WRITES:-} "$BIN/TAV_VARNO_SYNC" --headless --until-idle --interval 1 --config "$CONFIG" \
        --settings "$CONFIG/TAV_VARNO_SYNC.ini" ${BENCH_MONITOR:+--monitor "$CONFIG/monitor.txt"} >"$CONFIG/integrator.out" 2>&1 &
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
    CYCLE_SECONDS=$(sed -n 's/.*Tempo dos ciclos: \([0-9,]*\) s\..*/\1/p' "$CONFIG/integrator.out" | tail -n 1 | tr , .)
    STATEMENTS=$(sed -n 's/.*Instruções enviadas: ERP \([0-9]*\), frente de caixa \([0-9]*\)\..*/\1 + \2/p' \
        "$CONFIG/integrator.out" | bc)
}

coupons() { maria "$POS_DB" -e "SELECT COUNT(*) FROM cupom"; }

# The Firebird server's own counters for one database over a stretch of work, from an attachment held open
# across it (the database's counters live while it is attached): transactions started, page writes, record
# lock waits, update conflicts and rows inserted, updated or deleted. monitor_start <ERP file>, the work, monitor_stop sets MON_* to the
# differences.
MON_QUERY="SELECT d.MON\$NEXT_TRANSACTION, i.MON\$PAGE_WRITES, r.MON\$RECORD_WAITS, r.MON\$RECORD_CONFLICTS,
    r.MON\$RECORD_INSERTS + r.MON\$RECORD_UPDATES + r.MON\$RECORD_DELETES
    FROM MON\$DATABASE d JOIN MON\$IO_STATS i ON i.MON\$STAT_ID = d.MON\$STAT_ID
    JOIN MON\$RECORD_STATS r ON r.MON\$STAT_ID = d.MON\$STAT_ID; COMMIT;"
monitor_start() {
    rm -f "$WORK/monitor.fifo"
    mkfifo "$WORK/monitor.fifo"
    isql-fb -q -user SYSDBA -password "$FB_PASSWORD" "127.0.0.1/$FB_PORT:$1" <"$WORK/monitor.fifo" \
        >"$WORK/monitor.out" 2>&1 &
    MONITOR_PID=$!
    exec 8>"$WORK/monitor.fifo"
    echo "SET HEADING OFF; $MON_QUERY" >&8
}
monitor_stop() {
    echo "$MON_QUERY QUIT;" >&8
    exec 8>&-
    wait "$MONITOR_PID" || true
    read -r MON_TRANSACTIONS MON_PAGE_WRITES MON_WAITS MON_CONFLICTS MON_ROW_CHANGES < <(awk '
        NF == 5 && $1 ~ /^[0-9]+$/ { n++; for (i = 1; i <= 5; i++) v[n, i] = $i }
        END { if (n >= 2) print v[n, 1] - v[1, 1], v[n, 2] - v[1, 2], v[n, 3] - v[1, 3], v[n, 4] - v[1, 4], v[n, 5] - v[1, 5]
              else print "? ? ? ? ?" }' "$WORK/monitor.out")
}
fmt() { LC_NUMERIC=C printf "%.${2:-1}f" "$1"; }

ROWS=()
row() { ROWS+=("$(printf '| %s | %s | %s | %s |' "$@")"); }

ONLY=${BENCH_ONLY:-all}
part() { [ "$ONLY" = all ] || [[ ",$ONLY," == *",$1,"* ]]; }

# 1. Throughput against the floors.
# Three rounds, each the integrator then the floors on the same fresh data; the round with the median ratio
# is reported (single rounds on a shared machine vary by a third). The integrator's run records every write
# it commits (VARNO_RECORD_WRITES); each floor replays that record into a copy of the ERP as it was before the
# run, with the point of sale's flags pending again, and must replay as many writes as the integrator
# committed. The Firebird server counts the transactions, page writes and row changes of each in the same
# round: the floors must change as many ERP rows as the integrator did.
median_round() { # lines "ratio rest..." on stdin; prints the middle line by ratio
    sort -g | awk '{ l[NR] = $0 } END { print l[int((NR + 1) / 2)] }'
}
# Replays the integrator's record with floor options into a copy of the ERP before the run, under
# $CONFIG/<name>; sets FLOOR to "ERP writes, point-of-sale writes, seconds, ERP transactions, page writes,
# row changes" and RECORDED to the integrator's "ERP writes, point-of-sale writes", after checking the writes replayed against the writes recorded.
run_floor() { # <name> [floor options]
    local name=$1 recorded_erp replayed_erp recorded_pos replayed_pos secs
    shift
    mkdir -p "$CONFIG/$name"
    cp "$CONFIG/erp_antes.fdb" "$CONFIG/$name/erp.fdb"
    write_korva "$CONFIG/$name/KORVA.XML" "$CONFIG/$name/erp.fdb"
    maria "$POS_DB" -e "UPDATE cupom SET LV = 0; UPDATE cupom_nao_fiscal SET LV = 0, LV_FECHAMENTO = 0; UPDATE cfe SET LV = 0;"
    monitor_start "$CONFIG/$name/erp.fdb"
    read -r _ recorded_erp _ replayed_erp _ recorded_pos _ replayed_pos _ _ _ secs < <("$BIN/floor" \
        --korva "$CONFIG/$name/KORVA.XML" --writes "$CONFIG/gravacoes.bin" "$@")
    monitor_stop
    echo "bench: floor $name: integrator's committed writes ERP $recorded_erp, point of sale $recorded_pos;" \
        "replayed ERP $replayed_erp, point of sale $replayed_pos; ERP rows changed $MON_ROW_CHANGES" >&2
    [ -n "$secs" ] && [ "$recorded_erp" = "$replayed_erp" ] && [ "$recorded_pos" = "$replayed_pos" ] || {
        echo "bench: floor $name did not replay every write the integrator committed" >&2
        exit 1
    }
    # What it leaves is what the integrator left: the ERP's rows, and no flag pending on the point of sale.
    snapshot "$CONFIG/$name/erp.txt" "$CONFIG/$name/erp.fdb"
    diff -u "$CONFIG/erp.txt" "$CONFIG/$name/erp.txt" >"$CONFIG/$name/erp.diff" && [ "$(pending)" = 0 ] || {
        echo "bench: floor $name left another ERP ($CONFIG/$name/erp.diff) or $(pending) row(s) pending" >&2
        exit 1
    }
    FLOOR="$replayed_erp $replayed_pos $secs $MON_TRANSACTIONS $MON_PAGE_WRITES $MON_ROW_CHANGES"
    RECORDED="$recorded_erp $recorded_pos"
}
ROUNDS=${BENCH_ROUNDS:-3}
if part throughput; then
    for round in $(seq "$ROUNDS"); do
        echo "== throughput ($round/$ROUNDS): 2 stores x 2 PDVs x $PER_PDV coupons, 8 items and 2 payments per sale" >&2
        prepare vazao --stores 2 --pdvs 2 --coupons "$PER_PDV" --items 8 --payments 2
        cp "$CONFIG/erp.fdb" "$CONFIG/erp_antes.fdb"
        n=$(coupons)
        rm -f "$CONFIG/gravacoes.bin"
        monitor_start "$CONFIG/erp.fdb"
        RECORD_WRITES="$CONFIG/gravacoes.bin" integrate
        monitor_stop
        integ="$MON_TRANSACTIONS $MON_PAGE_WRITES $MON_ROW_CHANGES"
        integ_rows=$MON_ROW_CHANGES
        snapshot "$CONFIG/erp.txt" "$CONFIG/erp.fdb"
        # The floor of a commit per statement, then the floor of the integrator's own pattern: each
        # transaction it committed (a coupon's writes) one transaction here.
        run_floor piso
        read -r f_erp f_pos f_secs f_tra f_pw f_rows <<<"$FLOOR"
        run_floor piso-unidade --per-coupon
        read -r u_erp u_pos u_secs u_tra u_pw u_rows <<<"$FLOOR"
        # The same transactions with their statements kept across them (the Firebird client API).
        run_floor piso-mantidas --kept
        read -r k_erp k_pos k_secs k_tra k_pw k_rows <<<"$FLOOR"
        [ "$f_rows" = "$integ_rows" ] && [ "$u_rows" = "$integ_rows" ] && [ "$k_rows" = "$integ_rows" ] || {
            echo "bench: the floors changed $f_rows, $u_rows and $k_rows ERP rows, the integrator $integ_rows" >&2
            exit 1
        }
        echo "$(echo "$CYCLE_SECONDS / $u_secs" | bc -l) $n $STATEMENTS $CYCLE_SECONDS $SECONDS_TAKEN $integ" \
            "$RECORDED $f_erp $f_pos $f_secs $f_tra $f_pw $f_rows $u_erp $u_pos $u_secs $u_tra $u_pw $u_rows" \
            "$k_erp $k_pos $k_secs $k_tra $k_pw $k_rows"
    done >"$WORK/vazao-rodadas.txt"
    read -r ratio n statements integ_secs integ_wall integ_tra integ_pw integ_rows rec_erp rec_pos \
        f_erp f_pos f_secs f_tra f_pw f_rows u_erp u_pos u_secs u_tra u_pw u_rows k_erp k_pos k_secs k_tra k_pw k_rows \
        < <(median_round <"$WORK/vazao-rodadas.txt")
    ratios=$(sort -g "$WORK/vazao-rodadas.txt" | awk '{ printf "%s%.2f", (NR > 1 ? ", " : ""), $1 }')
    per_coupon() { [[ "$1" =~ ^[0-9]+$ ]] && fmt "$(echo "$1 / $n" | bc -l)" || echo "?"; }
    integ_rate=$(echo "$n / $integ_secs" | bc -l)
    floor_rate=$(echo "$n / $f_secs" | bc -l)
    unit_rate=$(echo "$n / $u_secs" | bc -l)
    kept_rate=$(echo "$n / $k_secs" | bc -l)
    row "Posting: headless integrator ($n coupons)" "$(fmt "$integ_rate") coupons/s" \
        "$(per_coupon "$statements") statements/coupon (reads included; $(per_coupon "$((rec_erp + rec_pos))") committed writes/coupon: ERP $rec_erp, point of sale $rec_pos); ERP transactions $(per_coupon "$integ_tra")/coupon, page writes $(per_coupon "$integ_pw")/coupon; ERP rows changed $integ_rows" \
        "$(fmt "$integ_secs") s in cycles ($(fmt "$integ_wall") s with start-up and closing)"
    row "Posting: floor, a commit per statement (every write the integrator committed, replayed)" "$(fmt "$floor_rate") coupons/s" \
        "$(per_coupon "$((f_erp + f_pos))") statements/coupon (replayed ERP $f_erp and point of sale $f_pos of the integrator's writes, ERP rows changed $f_rows); ERP transactions $(per_coupon "$f_tra")/coupon, page writes $(per_coupon "$f_pw")/coupon" \
        "$(fmt "$f_secs") s"
    row "Posting: floor, a commit per coupon (the same writes, the integrator's transactions)" "$(fmt "$unit_rate") coupons/s" \
        "$(per_coupon "$((u_erp + u_pos))") statements/coupon (replayed ERP $u_erp and point of sale $u_pos of the integrator's writes, ERP rows changed $u_rows); ERP transactions $(per_coupon "$u_tra")/coupon, page writes $(per_coupon "$u_pw")/coupon" \
        "$(fmt "$u_secs") s"
    row "Posting: floor, a commit per coupon, statements kept across transactions (Firebird client API)" "$(fmt "$kept_rate") coupons/s" \
        "$(per_coupon "$((k_erp + k_pos))") statements/coupon (replayed ERP $k_erp and point of sale $k_pos of the integrator's writes, ERP rows changed $k_rows); ERP transactions $(per_coupon "$k_tra")/coupon, page writes $(per_coupon "$k_pw")/coupon" \
        "$(fmt "$k_secs") s"
    row "Ratio integrator / floor of a commit per coupon, time per coupon (median of $ROUNDS rounds)" "$(fmt "$ratio" 2)×" \
        "target ≤ 1.3×; rounds: $ratios" ""
    row "Throughput integrator / floor of a commit per statement" "$(fmt "$(echo "$integ_rate / $floor_rate" | bc -l)" 2)×" \
        "target ≥ 2.5×" ""
fi
if part memory; then

    # 2. Peak resident memory: a small and a large backlog.
    for backlog in 100 "$LARGE"; do
        echo "== memory: $backlog coupons pending"
        prepare "memoria$backlog" --stores 1 --pdvs 1 --coupons "$backlog"
        integrate
        row "Peak resident memory (VmHWM), $backlog coupons pending" "$((PEAK_KB / 1024)) MiB" "" "$(fmt "$SECONDS_TAKEN") s"
    done

fi

# 3. One month of the sales summary for five stores, when the analysis program is built. The program reports
# where its time went (VARNO_RESUMO_TEMPOS); the summary runs three times and the median is kept.
# BENCH_ONLY=resumo runs only this part.
if part memory || part resumo; then
    if [ -x "$BIN/Quentara" ]; then
        echo "== sales summary: 5 stores, one month"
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
        done >"$WORK/resumo-rounds.txt"
        read -r q_ratio q_secs b_secs q_timings < <(median_round <"$WORK/resumo-rounds.txt")
        q_ratios=$(sort -g "$WORK/resumo-rounds.txt" | awk '{ printf "%s%.2f", (NR > 1 ? ", " : ""), $1 }')
        q_rows=$(grep -c '^[0-9][0-9]/' "$CONFIG/quentara.out" || true)
        q_diff=$(sed -n 's/^Linhas com diferença: //p' "$CONFIG/quentara.out")
        row "Sales summary, 5 stores, 1 month: Quentara --resumo ($q_rows rows, $q_diff with a difference)" \
            "$(fmt "$q_secs") s" "bare statements: $(fmt "$b_secs") s" "$(fmt "$q_ratio" 2)× (target ≤ 1.2×; rounds: $q_ratios)"
        row "Sales summary: where the time went (ms)" "${q_timings//,/ }" "" ""
    else
        row "Sales summary, 5 stores, 1 month: Quentara --resumo" "n/a" "Quentara not built" ""
    fi
fi

part concurrent || CONC_SKIP=1

# 4. Several integrators at once. Each has its own point of sale (a MariaDB server of its own with one store
# of 2 PDVs, store n for integrator n) and its own folder (KORVA.XML, settings, temporary folder for the
# single-instance lock); all post into one ERP on the one Firebird server. Each store is first run alone into
# an ERP of its own: that is the one-integrator figure (the median of the stores) and the reference for the
# equality check. The rate is the stores' coupons over the span from the launch of the first integrator to
# the exit of the last, start-up and closing included, for one integrator as for several.
CONC_PER_PDV=${BENCH_CONCURRENT_COUPONS:-60}
pos_server() { # <n>: the MariaDB helpers point at integrator n's point of sale
    local env="$WORK/pos$1/mariadb.env"
    bash "$SUPPORT/mariadb-server.sh" status "$WORK/pos$1" >/dev/null 2>&1 ||
        bash "$SUPPORT/mariadb-server.sh" start "$WORK/pos$1" >/dev/null
    MARIA_SOCKET=$(sed -n 's/^SOCKET=//p' "$env")
    MARIA_PORT=$(sed -n 's/^PORT=//p' "$env")
    MARIA_USER=$(sed -n 's/^USER=//p' "$env")
    MARIA_PASSWORD=$(sed -n 's/^PASSWORD=//p' "$env")
}

# Runs the integrators of the given stores at once into a fresh ERP under <name>. Sets GROUP_COUPONS,
# GROUP_SECONDS, GROUP_PENDING, the MON_* counters and GROUP_OCCURRENCES / GROUP_RETRIES, and leaves each
# store's rows in <name>/loja<n>.txt.
run_group() { # <name> <store>...
    local name=$1 n pid rc
    shift
    local dir="$WORK/$name" pids=()
    rm -rf "$dir"
    mkdir -p "$dir"
    local erp="$dir/erp.fdb"
    cp "$WORK/erp_template.fdb" "$erp"
    GROUP_COUPONS=0
    for n in "$@"; do
        local cfg="$dir/loja$n"
        mkdir -p "$cfg/tmp"
        pos_server "$n"
        fresh_pos
        write_korva "$cfg/KORVA.XML" "$erp"
        "$BIN/salesgen" --korva "$cfg/KORVA.XML" --seed 5 --date "$DAY" --first-store "$n" --stores 1 --pdvs 2 \
            --coupons "$CONC_PER_PDV" --items 8 --payments 2 >"$cfg/salesgen.out"
        GROUP_COUPONS=$((GROUP_COUPONS + $(coupons)))
    done
    monitor_start "$erp"
    local start end
    start=$(date +%s.%N)
    for n in "$@"; do
        local cfg="$dir/loja$n"
        TMPDIR="$cfg/tmp" VARNO_LOCK_DIR="$cfg/tmp" "$BIN/TAV_VARNO_SYNC" --headless --until-idle --interval 1 --config "$cfg" \
            --settings "$cfg/TAV_VARNO_SYNC.ini" >"$cfg/integrator.out" 2>&1 &
        pids+=($!)
    done
    rc=0
    for pid in "${pids[@]}"; do
        wait "$pid" || rc=$?
    done
    end=$(date +%s.%N)
    monitor_stop
    [ $rc -eq 0 ] || {
        echo "bench: an integrator of $name ended with code $rc ($dir/loja*/integrator.out)" >&2
        tail -n 20 "$dir"/loja*/integrator.out >&2
        exit 1
    }
    GROUP_SECONDS=$(echo "$end - $start" | bc -l)
    GROUP_PENDING=0
    for n in "$@"; do
        pos_server "$n"
        GROUP_PENDING=$((GROUP_PENDING + $(pending)))
        snapshot "$dir/loja$n.txt" "$erp" "$n"
    done
    snapshot "$dir/global.txt" "$erp" 0
    # Occurrences recorded in the ERP, and among them the new attempts after a lock conflict.
    read -r GROUP_OCCURRENCES GROUP_RETRIES < <(erp_sql "$erp" <<'EOF' | awk 'NF == 2 && $1 ~ /^[0-9]+$/'
SET HEADING OFF;
SELECT COUNT(*), SUM(IIF(DES_TITULO LIKE 'Nova Tentativa%' OR UPPER(DES_EXCECAO) CONTAINING 'DEADLOCK'
    OR UPPER(DES_EXCECAO) CONTAINING 'LOCK CONFLICT' OR UPPER(DES_EXCECAO) CONTAINING 'CONFLITO', 1, 0))
    FROM TAB_OCORRENCIA_ONLINE;
EOF
    )
    GROUP_RETRIES=${GROUP_RETRIES:-0}
    [ "$GROUP_RETRIES" != "<null>" ] || GROUP_RETRIES=0
}

# Rounds of store 1 alone, then 2 and 4 integrators at once: the ratios are taken within a round, as the
# machine's load changes between rounds. Stores 2 to 4 run alone once, for the equality check.
CONC_ROUNDS=${BENCH_CONCURRENT_ROUNDS:-3}
[ -n "${CONC_SKIP:-}" ] ||
    echo "== several integrators at once: 1 store x 2 PDVs x $CONC_PER_PDV coupons each, one ERP, $CONC_ROUNDS rounds"
for n in $( [ -n "${CONC_SKIP:-}" ] || seq 2 "$MAX_INTEGRATORS"); do
    echo "== store $n alone"
    run_group "sozinha$n" "$n"
    [ "$GROUP_PENDING" = 0 ] || {
        echo "bench: store $n alone left $GROUP_PENDING row(s) pending" >&2
        exit 1
    }
done
: >"$WORK/juntas-rodadas.txt"
for round in $( [ -n "${CONC_SKIP:-}" ] || seq "$CONC_ROUNDS"); do
    echo "== round $round/$CONC_ROUNDS: store 1 alone"
    run_group sozinha1 1
    one_rate=$(echo "$GROUP_COUPONS / $GROUP_SECONDS" | bc -l)
    echo "1 $round $one_rate 1 $GROUP_COUPONS $GROUP_SECONDS $MON_WAITS $MON_CONFLICTS $GROUP_RETRIES $GROUP_OCCURRENCES $GROUP_PENDING $MON_TRANSACTIONS $MON_PAGE_WRITES ok" >>"$WORK/juntas-rodadas.txt"
    for k in 2 "$MAX_INTEGRATORS"; do
        echo "== round $round/$CONC_ROUNDS: $k integrators at once"
        run_group "juntas$k" $(seq "$k")
        rate=$(echo "$GROUP_COUPONS / $GROUP_SECONDS" | bc -l)
        # Each store's rows in the shared ERP equal the run of that store alone (its customers of the store
        # list included); the customers themselves, which belong to no store, equal those of a run alone.
        differing=()
        for n in $(seq "$k"); do
            diff -u "$WORK/sozinha$n/loja$n.txt" "$WORK/juntas$k/loja$n.txt" >"$WORK/juntas$k/diff$n.txt" ||
                differing+=("store$n")
        done
        diff -u "$WORK/sozinha1/global.txt" "$WORK/juntas$k/global.txt" >"$WORK/juntas$k/diff-global.txt" ||
            differing+=("customers")
        check=ok
        if [ ${#differing[@]} -gt 0 ] || [ "$GROUP_PENDING" != 0 ]; then
            check=$(IFS=,; echo "${differing[*]:-none}")
            echo "bench: $k integrators at once: rows differ from the stores alone (${check}) or $GROUP_PENDING pending" >&2
            cat "$WORK/juntas$k"/diff*.txt >&2
            cp -r "$WORK/juntas$k" "$WORK/juntas$k-rodada$round-falha"
            STATUS=1
        fi
        echo "$k $round $rate $(echo "$rate / $one_rate" | bc -l) $GROUP_COUPONS $GROUP_SECONDS $MON_WAITS $MON_CONFLICTS $GROUP_RETRIES $GROUP_OCCURRENCES $GROUP_PENDING $MON_TRANSACTIONS $MON_PAGE_WRITES $check" >>"$WORK/juntas-rodadas.txt"
    done
done
# Per number of integrators, the round with the median ratio (for one integrator, the median rate); counters
# and checks summed over the rounds.
for k in $( [ -n "${CONC_SKIP:-}" ] || echo 1 2 "$MAX_INTEGRATORS"); do
    awk -v k="$k" '$1 == k' "$WORK/juntas-rodadas.txt" >"$WORK/juntas-$k.txt"
    read -r _ _ rate ratio coupons secs _ _ _ _ _ transactions page_writes _ < <(awk '{ print $4, $0 }' "$WORK/juntas-$k.txt" |
        sort -g | cut -d' ' -f2- | awk '{ l[NR] = $0 } END { print l[int((NR + 1) / 2)] }')
    [ "$k" != 1 ] || read -r _ _ rate ratio coupons secs _ _ _ _ _ transactions page_writes _ < <(sort -k3,3g "$WORK/juntas-1.txt" |
        awk '{ l[NR] = $0 } END { print l[int((NR + 1) / 2)] }')
    read -r waits conflicts retries occurrences pending < <(awk '{ w += $7; c += $8; r += $9; o += $10; p += $11 }
        END { print w, c, r, o, p }' "$WORK/juntas-$k.txt")
    bad=$(awk '$14 != "ok" { printf "%s%s", (n++ ? ", " : ""), $14 }' "$WORK/juntas-$k.txt")
    rounds=$(awk '{ printf "%s%.1f", (NR > 1 ? ", " : ""), $3 }' "$WORK/juntas-$k.txt")
    ratios=$(awk '{ printf "%s%.2f", (NR > 1 ? ", " : ""), $4 }' "$WORK/juntas-$k.txt")
    if [ "$k" = 1 ]; then
        checks="reference run"
        label="Integrators at once: 1 (store 1 alone, $coupons coupons)"
    else
        checks=$([ -z "$bad" ] && [ "$pending" = 0 ] && echo "every store equal to its run alone, nothing pending" ||
            echo "DIFFERS from the stores alone: $bad; $pending pending")
        label="Integrators at once: $k ($coupons coupons)"
    fi
    row "$label" "$(fmt "$rate") coupons/s, $(fmt "$ratio" 2)× one" \
        "rounds: $rounds coupons/s (ratios $ratios); over all rounds: lock waits $waits, update conflicts $conflicts, new attempts $retries, occurrences $occurrences; $checks" \
        "$(fmt "$secs") s; ERP transactions $transactions, page writes $page_writes"
done
MARIA_SOCKET=${MAIN_MARIA[0]} MARIA_PORT=${MAIN_MARIA[1]} MARIA_USER=${MAIN_MARIA[2]} MARIA_PASSWORD=${MAIN_MARIA[3]}

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
cores=$(nproc)
ram=$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
debian=$(cat /etc/debian_version 2>/dev/null || echo "?")
MARKER="<!-- Written by bench/run.sh from here on; the text above this line is kept. -->"
{
    if grep -qxF "$MARKER" "$RESULTS" 2>/dev/null; then
        sed "/^$(printf '%s' "$MARKER" | sed 's/[][\/.*^$]/\\&/g')\$/,\$d" "$RESULTS"
    else
        echo "# Benchmark results"
        echo
    fi
    echo "$MARKER"
    echo
    echo "## Latest run$([ "$ONLY" = all ] || echo " ($ONLY only)")"
    echo
    echo "Date: $(date '+%Y-%m-%d %H:%M'). Machine: $cpu, $cores core(s), $ram RAM, Debian $debian."
    echo "Private MariaDB and Firebird servers on 127.0.0.1; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
    echo
    echo "| Measure | Value | Detail | Time |"
    echo "|---|---|---|---|"
    printf '%s\n' "${ROWS[@]}"
} >"$RESULTS.new"
mv -f "$RESULTS.new" "$RESULTS"
cat "$RESULTS"
exit "${STATUS:-0}"
