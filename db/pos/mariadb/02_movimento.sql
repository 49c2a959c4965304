-- Movement tables of the main point-of-sale database (the loader selects it; its name is configurable).
-- Read flags LV / LV_FECHAMENTO: 0 or NULL = pending, 1 = taken by the integrator.
-- No natural keys: the point of sale can write the same line twice and the readers must cope with it.

DROP TABLE IF EXISTS tributacao;
CREATE TABLE tributacao (
    PK_TRIBUTACAO  INT           NOT NULL,
    DESCRICAO      VARCHAR(40)   NULL,
    -- ICMS rate in percent
    VAL_ICMS       DECIMAL(7,2)  NOT NULL DEFAULT 0,
    PRIMARY KEY (PK_TRIBUTACAO)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

-- Coupon headers. The upper-case columns are what the integrator reads; the mixed-case ones
-- (dataproc, nroloja, NroCupom, FlagFimCupom, tipooperacao, cupcancel) are the movement view the
-- analysis program reads. PDV is shared by both.
DROP TABLE IF EXISTS cupom;
CREATE TABLE cupom (
    PK_CUPOM         BIGINT       NOT NULL AUTO_INCREMENT,
    DATA             DATETIME     NULL,
    NUMERO_LOJA      INT          NULL,
    PDV              INT          NULL,
    CUPOM            INT          NULL,
    -- on a cancellation coupon, the number of the coupon it cancels
    CUPOM_CANCELADO  INT          NULL,
    -- 'VENDA', or 'CANCELAMENTO' for a cancellation coupon
    TIPO_OPERACAO    VARCHAR(20)  NULL,
    NUM_CPF_NFX      VARCHAR(20)  NULL,
    LV               INT          NULL DEFAULT 0,
    dataproc         DATE         NULL,
    nroloja          INT          NULL,
    NroCupom         INT          NULL,
    -- 1 = coupon finished at the till
    FlagFimCupom     INT          NULL,
    -- 1 = sale, 12 = cancellation
    tipooperacao     INT          NULL,
    cupcancel        INT          NOT NULL DEFAULT 0,
    PRIMARY KEY (PK_CUPOM),
    KEY IX_CUPOM_CHAVE (NUMERO_LOJA, PDV, CUPOM),
    KEY IX_CUPOM_DATA (DATA),
    KEY IX_CUPOM_MOVIMENTO (dataproc, nroloja, PDV, NroCupom)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

-- Item lines of the coupons.
DROP TABLE IF EXISTS venda;
CREATE TABLE venda (
    PK_VENDA           BIGINT         NOT NULL AUTO_INCREMENT,
    DATA               DATETIME       NOT NULL,
    NUMERO_LOJA        INT            NOT NULL,
    PDV                INT            NOT NULL,
    CUPOM              INT            NOT NULL,
    NUM_SEQ_ITEM       INT            NOT NULL,
    COD_EAN            VARCHAR(20)    NULL,
    COD_VENDEDOR       INT            NULL,
    NUM_PEDIDO         BIGINT         NULL,
    QTD_TOTAL_PRODUTO  DECIMAL(15,3)  NOT NULL DEFAULT 0,
    VAL_BC_ICMS        DECIMAL(15,2)  NOT NULL DEFAULT 0,
    -- ICMS amount of the line; the rate comes from tributacao
    VAL_ICMS           DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_TOTAL_PRODUTO  DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_VENDA_PDV      DECIMAL(15,3)  NOT NULL DEFAULT 0,
    VAL_ACRESCIMO      DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_DESCONTO       DECIMAL(15,2)  NOT NULL DEFAULT 0,
    COD_TRIBUTACAO     INT            NULL,
    PRIMARY KEY (PK_VENDA),
    KEY IX_VENDA_CHAVE (NUMERO_LOJA, PDV, CUPOM)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

-- Payment lines of the coupons. COD_INSTITUOICAO_TEF is spelled as the point of sale spells it.
DROP TABLE IF EXISTS financeiro;
CREATE TABLE financeiro (
    PK_FINANCEIRO            BIGINT         NOT NULL AUTO_INCREMENT,
    DATA                     DATETIME       NOT NULL,
    NUMERO_LOJA              INT            NOT NULL,
    PDV                      INT            NOT NULL,
    CUPOM                    INT            NOT NULL,
    NUM_SEQ_FIN              INT            NOT NULL DEFAULT 1,
    -- payment key of the till, matched to the ERP's TAB_ENTIDADE_LOJA.DES_TECLA
    COD_FINALIZADORA         INT            NOT NULL,
    COD_TIPO                 INT            NULL,
    COD_OPERADOR             INT            NULL,
    COD_SUPERVISOR           INT            NULL,
    COD_VENDEDOR             INT            NULL,
    COD_CLIENTE              BIGINT         NULL,
    NUM_CGC_CNPJ             BIGINT         NULL,
    COD_BANCO                INT            NULL,
    -- cheque CMC-7 line
    COD_BARRA                VARCHAR(60)    NULL,
    NUM_DOCTO                BIGINT         NULL,
    DTA_VENCIMENTO_CHEQUE    DATE           NULL,
    NUM_PARCELA              INT            NOT NULL DEFAULT 0,
    QTD_PARCELA              INT            NOT NULL DEFAULT 0,
    COD_BANDEIRA_TEF         INT            NULL,
    NUM_BIN_TEF              INT            NULL,
    NUM_NSU_HOST_TEF         VARCHAR(20)    NULL,
    NUM_NSU_SITEF            VARCHAR(20)    NULL,
    COD_INSTITUOICAO_TEF     VARCHAR(20)    NULL,
    COD_ESTABELECIMENTO_TEF  VARCHAR(20)    NULL,
    -- how the change was given: 'DINHEIRO' (money) or 'CONTRAVALE' (a voucher)
    TIPO_TROCO               VARCHAR(20)    NULL,
    VALOR_LIQUIDO            DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_RECEBIDO             DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_TROCO                DECIMAL(15,2)  NOT NULL DEFAULT 0,
    PRIMARY KEY (PK_FINANCEIRO),
    KEY IX_FINANCEIRO_CHAVE (NUMERO_LOJA, PDV, CUPOM)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

-- Cash-register records. A 'CAIXA' row is one register session: its opening (CUPOM, DATA, flag LV)
-- and, once closed, its closing (CUPOM_FECHAMENTO, DATA_FECHAMENTO, flag LV_FECHAMENTO).
-- 'REFORCO' and 'SANGRIA' rows are cash reinforcements and withdrawals.
DROP TABLE IF EXISTS cupom_nao_fiscal;
CREATE TABLE cupom_nao_fiscal (
    PK_CUPOM_NAO_FISCAL  BIGINT         NOT NULL AUTO_INCREMENT,
    TIPO_OPERACAO        VARCHAR(20)    NOT NULL,
    DATA                 DATETIME       NOT NULL,
    NUMERO_LOJA          INT            NOT NULL,
    PDV                  INT            NOT NULL,
    CUPOM                INT            NOT NULL,
    COD_OPERADOR         INT            NULL,
    -- payment key of the movement (same keys as financeiro.COD_FINALIZADORA)
    ENTIDADE             INT            NULL,
    VALOR_MOV            DECIMAL(15,2)  NOT NULL DEFAULT 0,
    CUPOM_FECHAMENTO     INT            NULL,
    DATA_FECHAMENTO      DATETIME       NULL,
    LV                   INT            NULL DEFAULT 0,
    LV_FECHAMENTO        INT            NULL DEFAULT 0,
    PRIMARY KEY (PK_CUPOM_NAO_FISCAL),
    KEY IX_CUPOM_NAO_FISCAL_CHAVE (NUMERO_LOJA, PDV, CUPOM)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

-- Electronic fiscal document (CF-e/SAT or NFC-e) of a coupon.
DROP TABLE IF EXISTS cfe;
CREATE TABLE cfe (
    PK_CFE            BIGINT       NOT NULL AUTO_INCREMENT,
    DATA              DATETIME     NOT NULL,
    NUMERO_LOJA       INT          NOT NULL,
    PDV               INT          NOT NULL,
    CUPOM             INT          NOT NULL,
    -- document number
    CFE               INT          NULL,
    -- 44-digit access key
    Chave_acesso      VARCHAR(44)  NULL,
    numero_SERIE_SAT  VARCHAR(20)  NULL,
    -- tax amounts as the point of sale writes them, decimal comma
    PIS               VARCHAR(20)  NULL,
    COFINS            VARCHAR(20)  NULL,
    Status            VARCHAR(20)  NULL,
    LV                INT          NULL DEFAULT 0,
    PRIMARY KEY (PK_CFE),
    KEY IX_CFE_CHAVE (NUMERO_LOJA, PDV, CUPOM)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

-- Fiscal daily summary (Mapa-Resumo), one row per store, PDV and day.
DROP TABLE IF EXISTS mapa_resumo;
CREATE TABLE mapa_resumo (
    PK_MAPA_RESUMO     BIGINT         NOT NULL AUTO_INCREMENT,
    DTA_LANCAMENTO     DATE           NOT NULL,
    NUMERO_LOJA        INT            NOT NULL,
    NUM_PDV            INT            NOT NULL,
    NUM_CUPOM_INICIAL  INT            NULL,
    NUM_CUPOM_FINAL    INT            NULL,
    VAL_GT_INICIAL     DECIMAL(18,2)  NOT NULL DEFAULT 0,
    VAL_GT_FINAL       DECIMAL(18,2)  NOT NULL DEFAULT 0,
    VAL_VENDA_BRUTA    DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_DESCONTO       DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_CANCELAMENTO   DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_SUBSTITUICAO   DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_ISENTO         DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_NAO_TRIBUTADO  DECIMAL(15,2)  NOT NULL DEFAULT 0,
    -- rate of each of the ten tax columns and the ICMS base sold under it
    VAL_ALIQUOTA_0     DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_ALIQUOTA_1     DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_ALIQUOTA_2     DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_ALIQUOTA_3     DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_ALIQUOTA_4     DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_ALIQUOTA_5     DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_ALIQUOTA_6     DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_ALIQUOTA_7     DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_ALIQUOTA_8     DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_ALIQUOTA_9     DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_BC_ICMS_0      DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_BC_ICMS_1      DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_BC_ICMS_2      DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_BC_ICMS_3      DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_BC_ICMS_4      DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_BC_ICMS_5      DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_BC_ICMS_6      DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_BC_ICMS_7      DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_BC_ICMS_8      DECIMAL(15,2)  NOT NULL DEFAULT 0,
    VAL_BC_ICMS_9      DECIMAL(15,2)  NOT NULL DEFAULT 0,
    LV                 INT            NULL DEFAULT 0,
    PRIMARY KEY (PK_MAPA_RESUMO),
    KEY IX_MAPA_RESUMO_CHAVE (NUMERO_LOJA, NUM_PDV, DTA_LANCAMENTO)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;
