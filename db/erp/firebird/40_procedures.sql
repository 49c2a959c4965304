/*
 * iTavarix ERP stand-in: stored procedures called by the integrator and the analysis program.
 *
 * Argument order and types follow the calls the programs send. The day arguments are DATE: the
 * programs pass either a bound date or a quoted month-day-year literal, which Firebird reads as a
 * date. The month-year arguments ('MMYYYY') are accepted for the callers' sake; the day already
 * names the month.
 */

SET TERM ^ ;

/* Cancels one coupon before the integrator deletes its items: the items leave the fiscal totals
   and give their quantities back to stock, the sequence row is flagged and the coupon's payment
   lines stop counting as financed. */
CREATE PROCEDURE STP_CANCELA_CUPOM (
    PAR_COD_LOJA         INTEGER,
    PAR_DTA_SAIDA        DATE,
    PAR_NUM_CUPOM_FISCAL INTEGER,
    PAR_NUM_PDV          INTEGER)
AS
BEGIN
    UPDATE TAB_PRODUTO_PDV SET FLG_CUPOM_CANCELADO = 'S'
    WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_SAIDA = :PAR_DTA_SAIDA AND NUM_PDV = :PAR_NUM_PDV
      AND NUM_CUPOM_FISCAL = :PAR_NUM_CUPOM_FISCAL AND FLG_CUPOM_CANCELADO = 'N';

    UPDATE TAB_SEQ_CUPOM SET FLG_CANCELADO = 'S'
    WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_SEQ = :PAR_DTA_SAIDA AND NUM_PDV = :PAR_NUM_PDV
      AND NUM_SEQ = :PAR_NUM_CUPOM_FISCAL AND FLG_CANCELADO = 'N';

    DELETE FROM TAB_CUPOM_PDV
    WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_VENDA = :PAR_DTA_SAIDA AND NUM_PDV = :PAR_NUM_PDV
      AND NUM_CUPOM_FISCAL = :PAR_NUM_CUPOM_FISCAL;
END^

/* Reverses the sales reading of one PDV's day: every item still counted gives its quantity back
   to stock (through the item trigger) and leaves the fiscal totals. */
CREATE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL (
    PAR_COD_LOJA INTEGER,
    PAR_DTA_MOV  DATE,
    PAR_MES_ANO  VARCHAR(6),
    PAR_NUM_PDV  INTEGER)
AS
BEGIN
    UPDATE TAB_PRODUTO_PDV SET FLG_CUPOM_CANCELADO = 'S'
    WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_SAIDA = :PAR_DTA_MOV AND NUM_PDV = :PAR_NUM_PDV
      AND FLG_CUPOM_CANCELADO = 'N';
END^

/* Removes the items that the on-line reading posted for one PDV's day. */
CREATE PROCEDURE STP_LEITURA_VDA_CANC_TEMP (
    PAR_COD_LOJA INTEGER,
    PAR_DTA_MOV  DATE,
    PAR_NUM_PDV  INTEGER)
AS
BEGIN
    DELETE FROM TAB_PRODUTO_PDV
    WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_SAIDA = :PAR_DTA_MOV AND NUM_PDV = :PAR_NUM_PDV
      AND FLG_ONLINE = 'S';
END^

/* Removes the register of posted coupons of one PDV's day (sequence and cancelled-coupon rows), so
   that the integrator posts the day's coupons again. */
CREATE PROCEDURE STP_LEITURA_VDA_CANCELA (
    PAR_COD_LOJA INTEGER,
    PAR_DTA_MOV  DATE,
    PAR_NUM_PDV  INTEGER)
AS
BEGIN
    DELETE FROM TAB_SEQ_CUPOM
    WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_SEQ = :PAR_DTA_MOV AND NUM_PDV = :PAR_NUM_PDV;

    DELETE FROM TAB_CUPOM_CANCELADO
    WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_SEQ = :PAR_DTA_MOV AND NUM_PDV = :PAR_NUM_PDV;
END^

/* Removes the financial postings of one PDV's day: payment lines, open on-line receivables that
   nobody has worked on, on-line treasury movements. A conferred treasury day keeps everything. */
CREATE PROCEDURE STP_DELETA_FINANCEIRO (
    PAR_COD_LOJA INTEGER,
    PAR_DTA_MOV  DATE,
    PAR_NUM_PDV  INTEGER)
AS
BEGIN
    IF (EXISTS (SELECT 1 FROM TAB_TESOURARIA_STATUS
                WHERE COD_LOJA = :PAR_COD_LOJA AND NUM_PDV = :PAR_NUM_PDV AND DTA_MOV = :PAR_DTA_MOV
                  AND TIPO_STATUS >= 1)) THEN
        EXIT;

    DELETE FROM TAB_FLUXO
    WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_ENTRADA = :PAR_DTA_MOV AND NUM_PDV = :PAR_NUM_PDV
      AND FLG_LEITURA_VDA = 'S' AND FLG_QUITADO = 'N' AND TIPO_CONTA = 1
      AND NUM_BORDERO = 0 AND FLG_CONFERIDO_TES = 'N' AND NUM_NF = 0 AND FLG_ELETRONICO = 'N'
      AND COD_MOTIVO IS NULL;

    DELETE FROM TAB_CUPOM_PDV
    WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_VENDA = :PAR_DTA_MOV AND NUM_PDV = :PAR_NUM_PDV;

    DELETE FROM TAB_CAIXA_MOV_TEMP
    WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_MOV = :PAR_DTA_MOV AND COD_CAIXA = :PAR_NUM_PDV
      AND STATUS_ONLINE = 'S';

    DELETE FROM TAB_CUPOM_FINALIZADORA
    WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_VENDA = :PAR_DTA_MOV AND NUM_PDV = :PAR_NUM_PDV;
END^

/* Reverses the stock of one coupon that is about to be posted again; its items leave the fiscal
   totals until the integrator deletes and re-posts them. */
CREATE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO (
    PAR_COD_LOJA  INTEGER,
    PAR_DTA_MOV   DATE,
    PAR_MES_ANO   VARCHAR(6),
    PAR_NUM_PDV   INTEGER,
    PAR_NUM_CUPOM INTEGER)
AS
BEGIN
    UPDATE TAB_PRODUTO_PDV SET FLG_CUPOM_CANCELADO = 'S'
    WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_SAIDA = :PAR_DTA_MOV AND NUM_PDV = :PAR_NUM_PDV
      AND NUM_CUPOM_FISCAL = :PAR_NUM_CUPOM AND FLG_CUPOM_CANCELADO = 'N';
END^

/* Sales against treasury of one store's day, per PDV (PAR_COD_CAIXA 0: every PDV), into the work
   table TMP_STP_REL_CONF_CAIXA:
     VAL_ITENS       fiscal total of the items of coupons not cancelled;
     VAL_FINANCEIRO  received minus change of the sale payment lines (cash operations left out);
     VAL_MAPA        net sale of the daily summary, the sum of its tax totals;
     VAL_TESOURARIA  treasury movements, change (95 and 99) subtracted. */
CREATE PROCEDURE STP_REL_TES_VDA (
    PAR_COD_LOJA  INTEGER,
    PAR_DTA_MOV   DATE,
    PAR_COD_CAIXA INTEGER)
AS
DECLARE VARIABLE vPdv INTEGER;
DECLARE VARIABLE vItens NUMERIC(18,2);
DECLARE VARIABLE vFinanceiro NUMERIC(18,2);
DECLARE VARIABLE vMapa NUMERIC(18,2);
DECLARE VARIABLE vTesouraria NUMERIC(18,2);
BEGIN
    DELETE FROM TMP_STP_REL_CONF_CAIXA WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_MOV = :PAR_DTA_MOV;

    FOR SELECT NUM_PDV FROM (
            SELECT NUM_PDV FROM TAB_PRODUTO_PDV WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_SAIDA = :PAR_DTA_MOV
            UNION
            SELECT NUM_PDV FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_VENDA = :PAR_DTA_MOV
            UNION
            SELECT NUM_PDV FROM TAB_MR WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_LANCAMENTO = :PAR_DTA_MOV
            UNION
            SELECT COD_CAIXA FROM TAB_CAIXA_MOV_TEMP WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_MOV = :PAR_DTA_MOV)
        WHERE :PAR_COD_CAIXA = 0 OR NUM_PDV = :PAR_COD_CAIXA
        ORDER BY NUM_PDV
        INTO vPdv
    DO
    BEGIN
        SELECT COALESCE(SUM(VAL_TOTAL_PRODUTO_FISC), 0) FROM TAB_PRODUTO_PDV
        WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_SAIDA = :PAR_DTA_MOV AND NUM_PDV = :vPdv
          AND FLG_CUPOM_CANCELADO = 'N' AND TIPO_IND_3_11 = 0 AND VAL_TOTAL_PRODUTO_FISC > 0
        INTO vItens;

        SELECT COALESCE(SUM(COALESCE(VAL_RECEBIDO, 0) - COALESCE(VAL_TROCO, 0)), 0) FROM TAB_CUPOM_FINALIZADORA
        WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_VENDA = :PAR_DTA_MOV AND NUM_PDV = :vPdv
          AND COALESCE(COD_TIPO, 3) NOT IN (16, 21, 23, 24)
        INTO vFinanceiro;

        SELECT COALESCE(SUM(VAL_BC_ICMS_0 + VAL_BC_ICMS_1 + VAL_BC_ICMS_2 + VAL_BC_ICMS_3 + VAL_BC_ICMS_4
                          + VAL_BC_ICMS_5 + VAL_BC_ICMS_6 + VAL_BC_ICMS_7 + VAL_BC_ICMS_8 + VAL_BC_ICMS_9
                          + VAL_ISENTO + VAL_NAO_TRIBUT + VAL_SUBSTITUICAO), 0)
        FROM TAB_MR
        WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_LANCAMENTO = :PAR_DTA_MOV AND NUM_PDV = :vPdv
        INTO vMapa;

        SELECT COALESCE(SUM(CASE WHEN COD_TIPO IN (95, 99) THEN -VALOR_MOV ELSE VALOR_MOV END), 0)
        FROM TAB_CAIXA_MOV_TEMP
        WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_MOV = :PAR_DTA_MOV AND COD_CAIXA = :vPdv
        INTO vTesouraria;

        INSERT INTO TMP_STP_REL_CONF_CAIXA (COD_LOJA, DTA_MOV, COD_CAIXA, VAL_MAPA, VAL_ITENS, VAL_FINANCEIRO, VAL_TESOURARIA)
        VALUES (:PAR_COD_LOJA, :PAR_DTA_MOV, :vPdv, :vMapa, :vItens, :vFinanceiro, :vTesouraria);
    END
END^

/* One row per PDV of what STP_REL_TES_VDA left in the work table for the store and day, with the
   differences between daily summary, items and payments in words; "Sem diferenca" when they agree. */
CREATE PROCEDURE STP_RESUMO_VENDAS (
    PAR_COD_LOJA INTEGER,
    PAR_DTA_MOV  DATE)
RETURNS (
    OUT_LOJA              INTEGER,
    OUT_DATA              DATE,
    OUT_PDV               INTEGER,
    OUT_TOTAL_MR          NUMERIC(18,2),
    OUT_TOTAL_ITENS       NUMERIC(18,2),
    OUT_TOTAL_FINANCEIRO  NUMERIC(18,2),
    OUT_TOTAL_TESOURARIA  NUMERIC(18,2),
    OUT_DES_DIFERENCA     VARCHAR(500))
AS
BEGIN
    FOR SELECT COD_LOJA, DTA_MOV, COD_CAIXA, VAL_MAPA, VAL_ITENS, VAL_FINANCEIRO, VAL_TESOURARIA
        FROM TMP_STP_REL_CONF_CAIXA
        WHERE COD_LOJA = :PAR_COD_LOJA AND DTA_MOV = :PAR_DTA_MOV
        ORDER BY COD_CAIXA
        INTO OUT_LOJA, OUT_DATA, OUT_PDV, OUT_TOTAL_MR, OUT_TOTAL_ITENS, OUT_TOTAL_FINANCEIRO, OUT_TOTAL_TESOURARIA
    DO
    BEGIN
        OUT_DES_DIFERENCA = '';
        IF (OUT_TOTAL_ITENS <> OUT_TOTAL_FINANCEIRO) THEN
            OUT_DES_DIFERENCA = 'Itens x Financeiro: ' || CAST(OUT_TOTAL_ITENS - OUT_TOTAL_FINANCEIRO AS VARCHAR(30));
        IF (OUT_TOTAL_MR <> OUT_TOTAL_ITENS) THEN
            OUT_DES_DIFERENCA = OUT_DES_DIFERENCA || IIF(OUT_DES_DIFERENCA = '', CAST('' AS VARCHAR(2)), '; ')
                                || 'Mapa x Itens: ' || CAST(OUT_TOTAL_MR - OUT_TOTAL_ITENS AS VARCHAR(30));
        IF (OUT_DES_DIFERENCA = '') THEN
            OUT_DES_DIFERENCA = 'Sem diferenca';
        SUSPEND;
    END
END^

SET TERM ; ^

COMMIT;
