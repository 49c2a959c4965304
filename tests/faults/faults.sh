#!/usr/bin/env bash
# Faults while the headless integrator drains a backlog of the complete sales profile (every posting path;
# see tools/salesgen/README.md), compared with a clean, undisturbed run of the same generated sales.
#
#   faults.sh <bin dir> <work dir> [short|long|sweep|sweep-short|refuse|refuse-short|twins|sigterm] [seed]
#
# short, long: SIGKILL at a fixed point (waiting at the coupon register) and at random points, and the
# point-of-sale MariaDB and the ERP's Firebird server stopped and started again under its feet (the long
# form has more coupons and faults). The seed is printed; the same seed repeats the same faults.
#
# sweep: a kill at every write boundary of a run. On a small fixture the integrator is stopped right after
# its n-th committed ERP or point-of-sale write (the fault point of common/db, VARNO_FAULT_EXIT_AFTER_WRITES),
# for n = 1, 2, ... until a run completes before its n-th write, and each time restarted until idle.
# sweep-short does the same for every FAULTS_SWEEP_STEP-th n (17 unless set), to stay within a few minutes.
# FAULTS_SWEEP_FIRST (1) is the first n tried: a stop point that differed is tried again alone with
# FAULTS_SWEEP_FIRST=n and a run that stops there.
# It prints the number of stop points tried and the first one whose result differs.
#
# twins: two copies of the integrator started a second apart on the same point of sale and ERP, each with a
# lock folder of its own and the instance register switched off (VARNO_FAULT_IGNORE_INSTANCES), so that
# neither the single-instance lock nor the register stops the second one, until both are idle. Only the
# ERP's own guard keeps them from posting a coupon twice. FAULTS_SALES_SEED picks the sales (11).
#
# sigterm: SIGTERM to the headless integrator while it posts a backlog of 2,000 coupons (4 x
# FAULTS_SIGTERM_COUPONS), at several moments
# (the seed picks them); every time it must end with exit 0 after its closing sequence, and the runs after
# it must give the ERP of the clean run.
#
# refuse: a refusal at every statement of a run, on the same small fixture. The n-th statement that changes
# data on the ERP is refused by the database (VARNO_FAULT_REFUSE_ERP_WRITE=n), once; then the n-th select on
# the point of sale fails once (VARNO_FAULT_FAIL_POS_READ=n). Each run goes on after the fault, and a run
# without it follows until idle. refuse-short tries every FAULTS_REFUSE_STEP-th n (23 unless set) of each.
#
# In every mode the ERP must hold exactly what the clean run posts: per table, store, day and PDV the same
# row counts and sums (items, payment rows, analytic and synthetic receivables with their due dates,
# treasury, customers and the customer counter, register, cancellations, sales log, daily summaries); the
# point of sale's read flags the same (every flag the clean run sets is set, the rows that must wait still
# wait) and the waiting rows reported as in the clean run.
#
# The servers are private to <work dir> (this script stops them), never the shared ones of the test run.
# Exit 0 when the runs agree; 1 with the differing lines otherwise.
set -euo pipefail

BIN=$(cd "$1" && pwd)
mkdir -p "$2"
WORK=$(cd "$2" && pwd)
MODE=${3:-short}
SEED=${4:-$((RANDOM * 32768 + RANDOM))}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
# The integrator's single-instance lock lives in VARNO_LOCK_DIR: a folder of our own keeps other copies on
# this machine (other test runs) from refusing this one, and this one from refusing them.
export TMPDIR="$WORK/tmp"
export VARNO_LOCK_DIR="$TMPDIR"
mkdir -p "$TMPDIR"
POS_DB=zanthus
# A fixed sales day (a Friday, with a national holiday on the Saturday after it and the profile's municipal
# holiday on the Monday), so that the runs do not depend on the clock; the stores' start of day is set far
# ahead (see erp_base), as the integrator posts a day only after its start of day.
DAY=14/11/2025
START_OF_DAY=31/12/2099
# Exit status of the integrator stopped by the write-fault point of common/db.
FAULT_EXIT=86

case "$MODE" in
short) STORES=2 PDVS=2 COUPONS=50 FAULTS=10 SALES_SEED=11 ;;
long) STORES=3 PDVS=2 COUPONS=300 FAULTS=40 SALES_SEED=11 ;;
# The sweep's small fixture: sales seed 21 gives its PDV 1 (PDV 2 is the conferred one) money with change,
# a credit card, a voucher with change, both synthetic methods and a cheque of an unknown issuer.
sweep) STORES=1 PDVS=2 COUPONS=10 STEP=1 SALES_SEED=21 ;;
sweep-short) STORES=1 PDVS=2 COUPONS=10 STEP=${FAULTS_SWEEP_STEP:-17} SALES_SEED=21 ;;
refuse) STORES=1 PDVS=2 COUPONS=10 STEP=1 SALES_SEED=21 ;;
refuse-short) STORES=1 PDVS=2 COUPONS=10 STEP=${FAULTS_REFUSE_STEP:-23} SALES_SEED=21 ;;
twins) STORES=2 PDVS=2 COUPONS=50 SALES_SEED=${FAULTS_SALES_SEED:-11} ;;
sigterm) STORES=2 PDVS=2 COUPONS=${FAULTS_SIGTERM_COUPONS:-500} FAULTS=6 SALES_SEED=11 ;;
*)
    echo "faults.sh: unknown mode '$MODE' (short|long|sweep|sweep-short|refuse|refuse-short|twins|sigterm)" >&2
    exit 2
    ;;
esac
RANDOM=$((SEED % 32768))
case "$MODE" in
sweep* | refuse*) echo "== faults: mode $MODE, $STORES store x $PDVS PDVs x $COUPONS coupons, complete profile" ;;
twins) echo "== faults: mode twins, sales seed $SALES_SEED, $STORES stores x $PDVS PDVs x $COUPONS coupons, complete profile" ;;
*) echo "== faults: mode $MODE, seed $SEED, $STORES stores x $PDVS PDVs x $COUPONS coupons, complete profile" ;;
esac

for program in TAV_VARNO_SYNC salesgen korva; do
    [ -x "$BIN/$program" ] || {
        echo "faults.sh: $BIN/$program not found (build first)" >&2
        exit 2
    }
done

# shellcheck source=../support/private-servers.sh
source "$ROOT/tests/support/private-servers.sh"
# shellcheck source=../support/erp-compare.sh
source "$ROOT/tests/support/erp-compare.sh"
INTEGRATOR_PID=
cleanup() {
    [ -n "$INTEGRATOR_PID" ] && kill -KILL "$INTEGRATOR_PID" 2>/dev/null || true
    private_servers_stop
}
trap cleanup EXIT
private_servers_start
fresh_pos
rm -f "$WORK/erp_base_$MODE.fdb"

generate() { # [options]: the generated sales, into the databases of $CONFIG/KORVA.XML
    "$BIN/salesgen" --korva "$CONFIG/KORVA.XML" --seed "$SALES_SEED" --stores "$STORES" --pdvs "$PDVS" \
        --coupons "$COUPONS" "$@" >>"$CONFIG/salesgen.out"
}

# The ERP file of the generated sales, made once per run of this script: the profile's master data, and a
# start of day that the fixed sales day never passes (written first: the generator keeps a later start of
# day).
erp_base() {
    [ -f "$WORK/erp_base_$MODE.fdb" ] && return
    ERP_FILE="$WORK/erp_base_$MODE.tmp.fdb"
    CONFIG="$WORK/base"
    rm -rf "$CONFIG" "$ERP_FILE"
    mkdir -p "$CONFIG"
    cp "$WORK/erp_template.fdb" "$ERP_FILE"
    write_korva "$CONFIG/KORVA.XML" "$ERP_FILE"
    generate --only-erp --date "$START_OF_DAY"
    generate --only-erp --date "$DAY" --profile complete
    mv "$ERP_FILE" "$WORK/erp_base_$MODE.fdb"
}

# A copy of the prepared ERP file and the point of sale's movement written afresh (which clears every read
# flag), with a folder of its own for the run's KORVA.XML, settings and output.
prepare() { # <name>
    local name=$1
    erp_base
    ERP_FILE="$WORK/erp_$name.fdb"
    rm -f "$ERP_FILE"
    cp "$WORK/erp_base_$MODE.fdb" "$ERP_FILE"
    CONFIG="$WORK/$name"
    rm -rf "$CONFIG"
    mkdir -p "$CONFIG"
    write_korva "$CONFIG/KORVA.XML" "$ERP_FILE"
    generate --only-pos --date "$DAY" --profile complete
}

# The sales summary of the analysis program over the generated day, as it prints it (nothing when it is not
# built). What the faults must not change is held here: a faulted run gives the clean run's summary, row by
# row, differences included. On the complete profile the clean run itself shows a "Financeiro" difference on
# the PDVs with a voucher whose change was given as a change voucher (CONTRAVALE): the ERP takes such a line at
# the amount received, with the change issued as a new voucher, while the point of sale's net amount leaves the
# change out.
resumo() {
    [ -x "$BIN/Quentara" ] || return 0
    (cd "$CONFIG" && QT_QPA_PLATFORM=offscreen "$BIN/Quentara" --resumo --lojas "$(seq -s, 1 "$STORES")" \
        --de "$DAY" --ate "$DAY" 2>&1) || true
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

# Whether an integrator run with --until-idle ended as a drained run: nothing pending (0), only the rows
# that must wait (3), or those and coupons that fail on every run (4; the profile's sale by an operator the
# ERP does not register). Which coupons failed, and why, is compared with the clean run.
drained() { # <exit status>
    [ "$1" = 0 ] || [ "$1" = 3 ] || [ "$1" = 4 ]
}

# The last, undisturbed run until nothing postable is pending. The rows it lists as waiting and the coupons
# it lists as failed are kept in $CONFIG/waiting.txt for the comparison.
drain() {
    local rc=0 before=0
    [ ! -f "$CONFIG/integrator.out" ] || before=$(wc -l <"$CONFIG/integrator.out")
    integrator --until-idle
    wait "$INTEGRATOR_PID" || rc=$?
    INTEGRATOR_PID=
    drained $rc || {
        echo "faults.sh: the integrator ended with code $rc (output: $CONFIG/integrator.out)" >&2
        tail -n 20 "$CONFIG/integrator.out" >&2
        exit 1
    }
    tail -n +$((before + 1)) "$CONFIG/integrator.out" |
        sed -n -e 's/.*  em espera: /relatado em espera: /p' -e 's/.*  com falha: /relatado com falha: /p' |
        sort >"$CONFIG/waiting.txt"
}


# The ERP's rows as erp-compare.sh's snapshot sees them; then the point of sale's read flags per table,
# store, day and PDV, every row left unread, and the rows that the last run listed as waiting.
fault_snapshot() { # <output file>
    snapshot "$1"
    maria "$POS_DB" -e "
SELECT 'cupom', NUMERO_LOJA, DATE(DATA), PDV, COUNT(*), SUM(COALESCE(LV, 0) = 1) FROM cupom GROUP BY 2, 3, 4;
SELECT 'cupom_nao_fiscal', NUMERO_LOJA, DATE(DATA), PDV, COUNT(*), SUM(COALESCE(LV, 0) = 1),
       SUM(CUPOM_FECHAMENTO > 0 AND COALESCE(LV_FECHAMENTO, 0) = 1) FROM cupom_nao_fiscal GROUP BY 2, 3, 4;
SELECT 'cfe', NUMERO_LOJA, DATE(DATA), PDV, COUNT(*), SUM(COALESCE(LV, 0) = 1) FROM cfe GROUP BY 2, 3, 4;
SELECT 'mapa_resumo', NUMERO_LOJA, DTA_LANCAMENTO, NUM_PDV, COUNT(*), SUM(COALESCE(LV, 0) = 1) FROM mapa_resumo
       GROUP BY 2, 3, 4;
SELECT 'aguardando cupom', NUMERO_LOJA, PDV, CUPOM, DATA FROM cupom WHERE COALESCE(LV, 0) <> 1;
SELECT 'aguardando cupom_nao_fiscal', NUMERO_LOJA, PDV, CUPOM, TIPO_OPERACAO FROM cupom_nao_fiscal
       WHERE COALESCE(LV, 0) <> 1 OR (CUPOM_FECHAMENTO > 0 AND COALESCE(LV_FECHAMENTO, 0) <> 1);
SELECT 'aguardando cfe', NUMERO_LOJA, PDV, CUPOM, CFE FROM cfe WHERE COALESCE(LV, 0) <> 1;
SELECT 'aguardando mapa_resumo', NUMERO_LOJA, NUM_PDV, DTA_LANCAMENTO, 0 FROM mapa_resumo WHERE COALESCE(LV, 0) <> 1;
" | sort >>"$1"
    cat "$CONFIG/waiting.txt" >>"$1"
}

# Compares a run's snapshot with the clean one: 0 when equal, else 1 with the differing lines (at most 40)
# on standard error and the whole diff in <diff file>.
compare() { # <snapshot file> <diff file>
    diff -u "$WORK/clean.txt" "$1" >"$2" && return 0
    grep '^[-+][^-+]' "$2" | head -n 40 >&2
    return 1
}

# After a faulted run of a sweep: the run until idle, then its ERP and flags against the clean run's; <name>
# joins the list `differing` when they differ.
check_point() { # <name> <label>
    local name=$1 label=$2
    drain
    fault_snapshot "$WORK/$name.txt"
    if compare "$WORK/$name.txt" "$WORK/$name.diff" 2>"$WORK/$name.lines"; then
        rm -rf "$CONFIG" "$ERP_FILE" "$WORK/$name.txt" "$WORK/$name.diff" "$WORK/$name.lines"
        echo "   $label: equal"
    else
        differing+=("$name")
        echo "   $label: DIFFERENT (details in $WORK/$name.diff)"
        sed 's/^/      /' "$WORK/$name.lines"
    fi
}

# The end of a sweep, from $tried and $differing: exit 1 when nothing was tried or a point differed, else 0.
sweep_verdict() { # <what says nothing was tried> <what was tried, plural> <the first differing one> <each one>
    [ "$tried" -gt 0 ] || {
        echo "FAILED: $1 (is the integrator's fault point built in?)" >&2
        exit 1
    }
    if [ ${#differing[@]} -ne 0 ]; then
        echo "FAILED: ${#differing[@]} $2 differ from the clean run; the first: $3" >&2
        echo "   all: ${differing[*]}" >&2
        exit 1
    fi
    echo "== OK: $4 gives the ERP and the read flags of the clean run"
    exit 0
}

# 1. The clean run.
echo "== clean run"
prepare clean
drain
fault_snapshot "$WORK/clean.txt"
resumo >"$WORK/clean-resumo.txt"
CLEAN_PENDING=$(pending)
echo "   $(grep -c '^TAB_' "$WORK/clean.txt") groups in the ERP; $CLEAN_PENDING row(s) waiting on the point of sale"
SYNTHETIC_WRONG=$(synthetic_differences "$WORK/clean.txt")
[ -z "$SYNTHETIC_WRONG" ] || {
    echo "faults.sh: in the clean run a day's synthetic receivable does not hold the sum of its live lines" >&2
    echo "   store, day, method, amount less the lines:" >&2
    echo "$SYNTHETIC_WRONG" | awk '{ print "   " $2, $3, $4, $6 }' >&2
    exit 1
}
grep -q '^aguardando' "$WORK/clean.txt" && grep -q '^relatado em espera' "$WORK/clean.txt" || {
    echo "faults.sh: the clean run did not leave the rows that cannot be posted waiting, with their reason" >&2
    exit 1
}
# The profile's sale by an operator the ERP does not register fails, with its reason, once per store.
[ "$(grep -cE '^relatado com falha: .*(FK_TAB_CAIXA_MOV_TEMP_2|OPERADOR)' "$WORK/clean.txt")" = "$STORES" ] || {
    echo "faults.sh: the clean run did not report the sale of the unregistered operator of each store" >&2
    grep '^relatado com falha' "$WORK/clean.txt" >&2 || true
    exit 1
}
# Its scheduled re-posts of cancelled sales (two per store) are done and closed.
REPOSTS_OPEN=$(reposts_not_done "$WORK/clean.txt")
[ "$(grep -c '^TAB_FRENTE_REPROC' "$WORK/clean.txt")" = $((2 * STORES)) ] && [ -z "$REPOSTS_OPEN" ] || {
    echo "faults.sh: the clean run did not do the scheduled re-posts of cancelled sales:" >&2
    grep '^TAB_FRENTE_REPROC' "$WORK/clean.txt" >&2 || true
    exit 1
}

# 2a. The sweep: a stop right after every committed write, until a run gets through.
if [[ $MODE == sweep* ]]; then
    n=${FAULTS_SWEEP_FIRST:-1}
    tried=0
    differing=()
    while :; do
        prepare "n$n"
        rc=0
        VARNO_FAULT_EXIT_AFTER_WRITES=$n timeout 600 "$BIN/TAV_VARNO_SYNC" --headless --until-idle --interval 1 \
            --config "$CONFIG" --settings "$CONFIG/TAV_VARNO_SYNC.ini" >>"$CONFIG/integrator.out" 2>&1 || rc=$?
        if [ $rc -ne $FAULT_EXIT ]; then
            # The run got through before its n-th write: every boundary of the run has been tried.
            drained $rc || {
                echo "faults.sh: the integrator ended with code $rc before write $n (output: $CONFIG/integrator.out)" >&2
                exit 1
            }
            rm -rf "$CONFIG" "$ERP_FILE"
            break
        fi
        tried=$((tried + 1))
        check_point "n$n" "stop after write $n"
        n=$((n + STEP))
    done
    echo "== stop points tried: $tried (after writes ${FAULTS_SWEEP_FIRST:-1} to $((n - STEP)), every $STEP)"
    first=${differing[0]:-}
    sweep_verdict "no stop point was reached" "stop point(s)" "after write ${first#n}" "every stop point"
fi

# 2b. The refusal sweep: one statement refused or failed, then a run without the fault.
if [[ $MODE == refuse* ]]; then
    tried=0
    differing=()
    for kind in erp pos; do
        case $kind in
        erp) variable=VARNO_FAULT_REFUSE_ERP_WRITE what="ERP write" ;;
        pos) variable=VARNO_FAULT_FAIL_POS_READ what="point-of-sale read" ;;
        esac
        n=${FAULTS_REFUSE_FIRST:-1}
        while :; do
            prepare "$kind$n"
            rc=0
            # Whatever the faulted run ends with (a failed coupon, or a start that could not register the
            # instance), the next run must finish the work.
            env "$variable=$n" timeout 600 "$BIN/TAV_VARNO_SYNC" --headless --until-idle --interval 1 \
                --config "$CONFIG" --settings "$CONFIG/TAV_VARNO_SYNC.ini" >>"$CONFIG/integrator.out" 2>&1 || rc=$?
            if ! grep -q '^VARNO_FAULT: ' "$CONFIG/integrator.out"; then
                # The run got through before its n-th statement: every one of them has been tried.
                drained $rc || {
                    echo "faults.sh: the integrator ended with code $rc without a fault (output: $CONFIG/integrator.out)" >&2
                    exit 1
                }
                rm -rf "$CONFIG" "$ERP_FILE"
                echo "   ${what}s tried: up to $((n - STEP)), every $STEP"
                break
            fi
            tried=$((tried + 1))
            check_point "$kind$n" "$what $n refused (exit $rc)"
            n=$((n + STEP))
        done
    done
    echo "== refusals tried: $tried"
    sweep_verdict "no refusal was caused" "refusal(s)" "${differing[0]:-}" "every refusal"
fi

# 2c. Two copies on one store.
if [[ $MODE == twins ]]; then
    echo "== two integrators on the same point of sale and ERP"
    prepare twins
    pids=()
    for copy in a b; do
        mkdir -p "$CONFIG/tmp-$copy"
        TMPDIR="$CONFIG/tmp-$copy" VARNO_LOCK_DIR="$CONFIG/tmp-$copy" VARNO_FAULT_IGNORE_INSTANCES=1 \
            timeout 600 "$BIN/TAV_VARNO_SYNC" --headless --until-idle --interval 1 \
            --config "$CONFIG" --settings "$CONFIG/TAV_VARNO_SYNC.ini" >>"$CONFIG/integrator-$copy.out" 2>&1 &
        pids+=($!)
        sleep 1
    done
    for i in 0 1; do
        rc=0
        wait "${pids[$i]}" || rc=$?
        echo "   copy $((i + 1)) ended with code $rc"
    done
    grep -h "Ciclo concluído" "$CONFIG"/integrator-[ab].out | head -n 4 | sed 's/^/      /'
    # Both copies must have posted: a second copy kept out would make the comparison prove nothing.
    for copy in a b; do
        grep -qE "Ciclo concluído: .* [1-9][0-9]* lançado" "$CONFIG/integrator-$copy.out" || {
            echo "FAILED: copy $copy posted nothing; the two copies did not run side by side" >&2
            sed 's/^/      /' "$CONFIG/integrator-$copy.out" | tail -n 5 >&2
            exit 1
        }
    done
    drain
    fault_snapshot "$WORK/twins.txt"
    if ! compare "$WORK/twins.txt" "$WORK/twins.diff"; then
        echo "FAILED: two copies on one store differ from one copy alone (table, store, day, PDV, rows, sums)" >&2
        exit 1
    fi
    echo "== OK: the ERP and the read flags equal those of one copy alone ($(grep -c '^TAB_' "$WORK/clean.txt") groups)"
    exit 0
fi

# 2d. SIGTERM while posting: the normal closing sequence, whatever the coupon in hand.
if [[ $MODE == sigterm ]]; then
    echo "== SIGTERM while posting"
    prepare sigterm
    for ((i = 1; i <= FAULTS; i++)); do
        [ "$(pending)" != "$CLEAN_PENDING" ] || break
        integrator
        started
        sleep "$((RANDOM % 3)).$((RANDOM % 10))"
        before=$(pending)
        kill -TERM "$INTEGRATOR_PID" 2>/dev/null || true
        rc=0
        wait "$INTEGRATOR_PID" || rc=$?
        INTEGRATOR_PID=
        echo "   $i: SIGTERM with $before pending: exit $rc"
        [ $rc -eq 0 ] && [ "$(tail -n 1 "$CONFIG/integrator.out" | grep -c 'Varno Sync encerrado.')" = 1 ] || {
            echo "FAILED: SIGTERM did not end the integrator through its closing sequence (exit $rc):" >&2
            tail -n 5 "$CONFIG/integrator.out" >&2
            exit 1
        }
    done
    drain
    fault_snapshot "$WORK/sigterm.txt"
    if ! compare "$WORK/sigterm.txt" "$WORK/sigterm.diff"; then
        echo "FAILED: the ERP or the read flags differ from the clean run after the SIGTERMs" >&2
        exit 1
    fi
    echo "== OK: every SIGTERM closed the integrator with exit 0; ERP equal to the clean run"
    exit 0
fi

# 2e. The same sales under random faults. First a kill at a fixed point: the register row of the first
# coupon is held by an uncommitted insert of another session, so the integrator waits right at the
# register, after the posting; it dies there. Whatever it committed before must still let the next run
# finish the coupon. (PDV 1 of the first store: its treasury is not conferred.)
echo "== run with faults"
prepare fault
read -r b_loja b_pdv b_cupom b_dia < <(maria "$POS_DB" -e \
    "SELECT NUMERO_LOJA, PDV, CUPOM, DATE(DATA) FROM cupom WHERE TIPO_OPERACAO = 'VENDA' AND PDV = 1
     AND DATA > '1000-01-01' ORDER BY DATA LIMIT 1")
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
echo "   SIGKILL of the integrator held at the register of coupon $b_cupom (store $b_loja, PDV $b_pdv)"
kill -KILL "$INTEGRATOR_PID" 2>/dev/null || true
wait "$INTEGRATOR_PID" 2>/dev/null || true
INTEGRATOR_PID=
echo "ROLLBACK;" >&7
exec 7>&-
wait "$BLOCKER_PID" || true
faults=1
while [ $faults -lt $FAULTS ] && [ "$(pending)" != "$CLEAN_PENDING" ]; do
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
fault_snapshot "$WORK/fault.txt"

# 3. Both runs agree.
status=0
if ! compare "$WORK/fault.txt" "$WORK/diff.txt"; then
    echo "FAILED: the ERP or the read flags differ from the clean run (table, store, day, PDV, rows, sums)" >&2
    status=1
fi
# The analysis program reads KORVA.XML from its working folder.
if [ -x "$BIN/Quentara" ]; then
    resumo >"$WORK/fault-resumo.txt"
    if ! grep -q '^Linhas com diferença: ' "$WORK/clean-resumo.txt" ||
        ! diff -u "$WORK/clean-resumo.txt" "$WORK/fault-resumo.txt" >"$WORK/resumo.diff"; then
        echo "FAILED: Quentara --resumo differs from the clean run's (or did not run):" >&2
        tail -n 20 "$WORK/resumo.diff" "$WORK/fault-resumo.txt" >&2
        status=1
    else
        echo "== Quentara --resumo: the clean run's summary ($(sed -n 's/^Linhas com diferença: //p' \
            "$WORK/clean-resumo.txt") row(s) with a difference)"
    fi
else
    echo "== Quentara not built: summary not checked"
fi
[ $status -ne 0 ] ||
    echo "== OK: $faults fault(s) caused, ERP equal to the clean run ($(grep -c '^TAB_' "$WORK/clean.txt") groups)"
exit $status
