# Sourced by the scripts that compare what the integrator posted with a reference run (tests/faults/faults.sh,
# bench/run.sh): what is still pending on a point of sale, and what the ERP holds per table, store, day and
# PDV. Needs the helpers of private-servers.sh (maria, erp_sql) and POS_DB.

# Rows of the point of sale whose read flags are not all set.
pending() {
    maria "$POS_DB" -e "SELECT
        (SELECT COUNT(*) FROM cupom WHERE COALESCE(LV, 0) <> 1) +
        (SELECT COUNT(*) FROM cupom_nao_fiscal WHERE COALESCE(LV, 0) <> 1
            OR (CUPOM_FECHAMENTO > 0 AND COALESCE(LV_FECHAMENTO, 0) <> 1)) +
        (SELECT COUNT(*) FROM cfe WHERE COALESCE(LV, 0) <> 1) +
        (SELECT COUNT(*) FROM mapa_resumo WHERE COALESCE(LV, 0) <> 1)"
}

# What the integrator wrote, per table and store, day and PDV: row count and sums of amounts (receivables
# also per due date and method, with their partner), and the occurrences that report rows left waiting,
# whatever their number. Two things follow the order in which coupons were posted, which faults change: a
# customer registered automatically takes the next code (it counts by its CPF/CNPJ), and a day's receivable
# with the store as partner (TIPO_PARCEIRO 3) keeps the PDV and the treasury value of the line that opened
# it (those rows count under PDV 0, without that value).
# A payment line's receivables share one accounting key (TAB_FLUXO_CHAVE_CTB: the keys per store, day and PDV
# beside the lines' first instalments; a line posted in two goes would have two).
# A synthetic day receivable must hold the sum of its live lines: TAB_FLUXO_SINTETICO gives, per store, day
# and method, the receivable's amount less the lines marked as financed (0 when they agree; see
# synthetic_differences).
# The scheduled re-posts are listed one by one with their state and reason.
# The customers belong to no store (store 0); their links to a store count with that store. With a list of stores ("1 3"), only their lines are kept,
# so that one store's rows in an ERP shared by several integrators can be held against a run of that store
# alone.
snapshot() { # <output file> [ERP file, default $ERP_FILE] [stores]
    local erp=${2:-$ERP_FILE} stores=${3:-}
    erp_sql "$erp" <<'EOF' | awk -v stores="$stores" '
        BEGIN { n = split(stores, s, " "); for (i = 1; i <= n; i++) keep[s[i]] = 1 }
        NF > 0 && $1 ~ /^TAB_/ && (n == 0 || ($2 in keep))' | sort >"$1"
SET HEADING OFF;
SELECT 'TAB_PRODUTO_PDV', COD_LOJA, DTA_SAIDA, NUM_PDV, COUNT(*), SUM(VAL_TOTAL_PRODUTO), SUM(QTD_TOTAL_PRODUTO),
       SUM(VAL_DEB_ICMS_FISC) FROM TAB_PRODUTO_PDV GROUP BY 2, 3, 4;
SELECT 'TAB_CUPOM_FINALIZADORA', COD_LOJA, DTA_VENDA, NUM_PDV, COUNT(*), SUM(VAL_RECEBIDO), SUM(VAL_LIQUIDO),
       SUM(VAL_TROCO) FROM TAB_CUPOM_FINALIZADORA GROUP BY 2, 3, 4;
SELECT 'TAB_CUPOM_PDV', COD_LOJA, DTA_VENDA, NUM_PDV, COUNT(*), SUM(VAL_LIQUIDO),
       SUM(IIF(FLG_FINANCEIRO = 'S', 1, 0)), 0 FROM TAB_CUPOM_PDV GROUP BY 2, 3, 4;
SELECT 'TAB_FLUXO', COD_LOJA, DTA_ENTRADA, IIF(TIPO_PARCEIRO = 3, 0, NUM_PDV), COUNT(*), SUM(VAL_PARCELA),
       SUM(NUM_PARCELA), SUM(IIF(TIPO_PARCEIRO = 3, 0, VAL_TESOURARIA)) FROM TAB_FLUXO GROUP BY 2, 3, 4;
SELECT 'TAB_FLUXO_SINTETICO', LOJA, DIA, ENTIDADE, 0, SUM(VALOR), 0, 0 FROM (
       SELECT f.COD_LOJA AS LOJA, f.DTA_EMISSAO AS DIA, f.COD_ENTIDADE AS ENTIDADE, f.VAL_PARCELA AS VALOR
           FROM TAB_FLUXO f WHERE f.TIPO_PARCEIRO = 3 AND f.NUM_SEQ_FIN IS NULL AND f.FLG_LEITURA_VDA = 'S'
       UNION ALL
       SELECT p.COD_LOJA, p.DTA_VENDA, e.COD_ENTIDADE, -p.VAL_LIQUIDO FROM TAB_CUPOM_PDV p
           JOIN TAB_ENTIDADE_LOJA e ON e.COD_LOJA = p.COD_LOJA
               AND e.DES_TECLA = LPAD(CAST(p.COD_FINALIZADORA AS VARCHAR(10)), 2, '0')
           WHERE p.FLG_FINANCEIRO = 'S' AND e.FLG_SINTETICO = 'S') GROUP BY 2, 3, 4;
SELECT 'TAB_FLUXO_CHAVE_CTB', COD_LOJA, DTA_ENTRADA, NUM_PDV, COUNT(DISTINCT COD_CHAVE_CTB),
       SUM(IIF(NUM_PARCELA = 1, 1, 0)), 0, 0 FROM TAB_FLUXO
       WHERE COD_CHAVE_CTB IS NOT NULL AND COD_CHAVE_CTB <> 0 AND FLG_LEITURA_VDA = 'S' GROUP BY 2, 3, 4;
SELECT 'TAB_FLUXO_VENCIMENTO', f.COD_LOJA, f.DTA_VENCIMENTO, f.COD_ENTIDADE, COUNT(*), SUM(f.VAL_PARCELA),
       SUM(f.TIPO_PARCEIRO), SUM(COALESCE((SELECT MOD(HASH(c.NUM_CGC), 1000003) FROM TAB_CLIENTE c
           WHERE c.COD_CLIENTE = f.COD_PARCEIRO AND f.TIPO_PARCEIRO = 0 AND c.DES_CLIENTE = 'CADASTRO AUTOMATICO'),
           f.COD_PARCEIRO)) FROM TAB_FLUXO f GROUP BY 2, 3, 4;
SELECT 'TAB_CAIXA_MOV_TEMP', COD_LOJA, DTA_MOV, COD_CAIXA, COUNT(*), SUM(VALOR_MOV), SUM(COD_TIPO), 0
       FROM TAB_CAIXA_MOV_TEMP GROUP BY 2, 3, 4;
SELECT 'TAB_CAIXA_MOV_TEMP_TIPO', COD_LOJA, DTA_MOV, COD_TIPO, COUNT(*), SUM(VALOR_MOV), SUM(COD_ENTIDADE),
       SUM(COALESCE(NUM_TIPO_TROCO, -1)) FROM TAB_CAIXA_MOV_TEMP GROUP BY 2, 3, 4;
SELECT 'TAB_TESOURARIA_STATUS', COD_LOJA, DTA_MOV, NUM_PDV, COUNT(*), SUM(TIPO_STATUS), 0, 0
       FROM TAB_TESOURARIA_STATUS GROUP BY 2, 3, 4;
SELECT 'TAB_SEQ_CUPOM', COD_LOJA, DTA_SEQ, NUM_PDV, COUNT(*), SUM(NUM_SEQ), SUM(COALESCE(NUM_CFE, 0)),
       SUM(IIF(FLG_CANCELADO = 'S', 1, 0)) FROM TAB_SEQ_CUPOM GROUP BY 2, 3, 4;
SELECT 'TAB_CUPOM_CANCELADO', COD_LOJA, DTA_SEQ, NUM_PDV, COUNT(*), SUM(NUM_SEQ), 0, 0 FROM TAB_CUPOM_CANCELADO
       GROUP BY 2, 3, 4;
SELECT 'TAB_MR', COD_LOJA, DTA_LANCAMENTO, NUM_PDV, COUNT(*), SUM(VAL_VENDA_BRUTA), SUM(VAL_GT_FINAL), 0
       FROM TAB_MR GROUP BY 2, 3, 4;
SELECT 'TAB_LOG_VENDA', COD_LOJA, CAST(DTA_VENDA AS DATE), 0, COUNT(*), 0, 0, 0 FROM TAB_LOG_VENDA GROUP BY 2, 3;
SELECT 'TAB_CLIENTE', 0, CURRENT_DATE, 0, COUNT(*), COUNT(DISTINCT NUM_CGC),
       SUM(IIF(DES_CLIENTE = 'CADASTRO AUTOMATICO', 1, 0)), 0 FROM TAB_CLIENTE;
SELECT 'TAB_LOJA_CLIENTE', COD_LOJA, CURRENT_DATE, 0, COUNT(*), 0, 0, 0 FROM TAB_LOJA_CLIENTE GROUP BY 2;
SELECT 'TAB_PROXIMO_CODIGO', COD_LOJA, CURRENT_DATE, 0, COUNT(*), SUM(PROXIMO_VALOR), 0, 0
       FROM TAB_PROXIMO_CODIGO WHERE CAMPO = 'CLI_CPREF_LNEGRA' GROUP BY 2;
SELECT 'TAB_FRENTE_REPROC', COD_LOJA, DTA_CUPOM, NUM_PDV, NUM_CUPOM, TIPO_REPROC, FLG_CONCLUIDO,
       REPLACE(COALESCE(DES_MOTIVO, '-'), ' ', '_') FROM TAB_FRENTE_REPROC;
SELECT DISTINCT 'TAB_OCORRENCIA_ONLINE', COD_LOJA, NUM_PDV, NUM_CUPOM_FISCAL, DES_TITULO FROM TAB_OCORRENCIA_ONLINE
       WHERE DES_TITULO IN ('Data do cupom', 'Validação Cadastro de PDV');
EOF
    [ -s "$1" ] || {
        echo "$(basename "$0"): the comparison query gave nothing on $erp" >&2
        exit 1
    }
}

# The scheduled re-posts of a snapshot that are not closed as done, one per line.
reposts_not_done() { # <snapshot file>
    awk '$1 == "TAB_FRENTE_REPROC" && !($7 == "S" && $8 == "Cupom_reprocessado_com_sucesso")' "$1"
}

# The synthetic day receivables of a snapshot that do not hold the sum of their live lines, one per line.
synthetic_differences() { # <snapshot file>
    awk '$1 == "TAB_FLUXO_SINTETICO" && $6 + 0 != 0' "$1"
}
