#!/usr/bin/env bash
# The bare statements of the sales summary ("Resumo de Vendas"): the point of sale's store/day/PDV list and,
# per store and day, its item, payment and daily-summary totals (MySQL, engine 0), and the ERP side
# (empty TMP_STP_REL_CONF_CAIXA, STP_REL_TES_VDA, select from STP_RESUMO_VENDAS). The yardstick of
# `Quentara --resumo` in bench/run.sh; prints the rows, one line each.
#
#   resumo-bare.sh <work dir with mariadb.env and firebird.env> <pos database> <ERP file> <stores 1,2,..>
#                  <first day DD/MM/YYYY> <last day DD/MM/YYYY>
# The ERP store codes are taken equal to the point of sale's store numbers (as salesgen writes them).
# The ERP steps of every store and day share one transaction, committed at the end, as the program runs
# them: a commit per store and day would add synchronous commits (one each) that the program does not make.
set -euo pipefail
WORK=$1 POS_DB=$2 ERP_FILE=$3 LOJAS=$4
iso() { echo "$1" | awk -F/ '{ print $3 "-" $2 "-" $1 }'; }
DE=$(iso "$5")
ATE=$(iso "$6")
env_of() { sed -n "s/^$2=//p" "$WORK/$1.env"; }
SOCKET=$(env_of mariadb SOCKET)
FB="127.0.0.1/$(env_of firebird PORT):$ERP_FILE"
FB_PASSWORD=$(env_of firebird PASSWORD)
maria() { mariadb --no-defaults --socket="$SOCKET" -uroot -N -B "$POS_DB" -e "$1"; }

# The store/day list, then every statement of every store and day in one session per database: what is
# timed is the statements, not the start of a client program per statement.
PARES=$(maria "select cupom.dataproc as DATA, cupom.nroloja as LOJA from cupom
       where cupom.dataproc between '$DE' and '$ATE' and cupom.nroloja in ($LOJAS)
       group by cupom.dataproc, cupom.nroloja order by cupom.dataproc, cupom.nroloja")

echo "$PARES" | while read -r dia loja; do
    [ -n "$dia" ] || continue
    echo "SELECT '$dia', $loja, 'itens', cast(itens.Pdv as unsigned) as PDV, sum(coalesce(itens.valor,0) +
              coalesce(itens.JuroCartao,0) + coalesce(itens.JuroCheque,0)) as VAL_VENDA FROM itens inner join cupom
              on (itens.DataProc = cupom.DataProc and itens.nroloja = cupom.nroloja and itens.Pdv = cupom.pdv and
              itens.NroCupom = cupom.NroCupom)
          where itens.Estornado = 0 and itens.nroloja = $loja and itens.dataproc = '$dia' and cupom.FlagFimCupom = 1
              and cupom.nroloja <> 100 and cupom.tipooperacao = 1 group by itens.Pdv;"
    echo "SELECT '$dia', $loja, 'financeiro', cast(fpagtoCupom.pdv as unsigned) as PDV, sum(coalesce(fpagtoCupom.Valor,0) -
              (coalesce(fpagtoCupom.troco,0))/100) as VAL_FINANC FROM fpagtoCupom INNER JOIN cupom ON
              (fpagtoCupom.dataproc = cupom.dataproc and fpagtoCupom.nroloja = cupom.nroloja and
              fpagtoCupom.pdv = cupom.pdv and fpagtoCupom.nrocupom = cupom.nrocupom)
          WHERE fpagtoCupom.dataproc = '$dia' and fpagtoCupom.nroloja = $loja and cupom.FlagFimCupom = 1
              and cupom.nroloja <> 100 and cupom.tipooperacao = 1 group by fpagtoCupom.pdv;"
    echo "SELECT '$dia', $loja, 'mapa', cast(ecf.Pdv as unsigned) as PDV, round(((coalesce(ecf.GtFinal,0) -
              coalesce(ecf.GtInicial,0))/100) - ((coalesce(ecf.CancelFinal,0) + coalesce(ecf.DescFinal,0))/100),2)
              as VAL_MAPA FROM ecf WHERE ecf.DataProc = '$dia' and ecf.nroloja = $loja GROUP BY ecf.Pdv;"
done | mariadb --no-defaults --socket="$SOCKET" -uroot -N -B "$POS_DB"

{
    echo "SET HEADING OFF;"
    echo "$PARES" | while read -r dia loja; do
        [ -n "$dia" ] || continue
        echo "DELETE FROM TMP_STP_REL_CONF_CAIXA;"
        echo "EXECUTE PROCEDURE STP_REL_TES_VDA($loja, '$dia', 0);"
        echo "SELECT '$dia', $loja, 'erp', OUT_PDV AS PDV, OUT_TOTAL_MR, OUT_TOTAL_ITENS, OUT_TOTAL_FINANCEIRO
              FROM STP_RESUMO_VENDAS($loja, '$dia');"
    done
    echo "COMMIT;"
} | isql-fb -q -user SYSDBA -password "$FB_PASSWORD" "$FB" | awk 'NF > 0 && $1 !~ /^=/'
