-- Movement tables the analysis program compares with the ERP (main point-of-sale database).
-- Item and payment values are in reais; the change of fpagtoCupom and every register value of ecf
-- are stored in hundredths, as the point of sale keeps them.

DROP TABLE IF EXISTS itens;
CREATE TABLE itens (
    PK_ITENS    BIGINT         NOT NULL AUTO_INCREMENT,
    DataProc    DATE           NOT NULL,
    nroloja     INT            NOT NULL,
    Pdv         INT            NOT NULL,
    NroCupom    INT            NOT NULL,
    codigo      VARCHAR(20)    NULL,
    valor       DECIMAL(15,2)  NULL,
    JuroCartao  DECIMAL(15,2)  NULL DEFAULT 0,
    JuroCheque  DECIMAL(15,2)  NULL DEFAULT 0,
    -- 1 = line reversed at the till
    Estornado   INT            NOT NULL DEFAULT 0,
    -- taxation text of the line; NULL when the till recorded none
    tributaca   VARCHAR(20)    NULL,
    PRIMARY KEY (PK_ITENS),
    KEY IX_ITENS_CUPOM (DataProc, nroloja, Pdv, NroCupom)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

DROP TABLE IF EXISTS fpagtoCupom;
CREATE TABLE fpagtoCupom (
    PK_FPAGTOCUPOM  BIGINT         NOT NULL AUTO_INCREMENT,
    dataproc        DATE           NOT NULL,
    nroloja         INT            NOT NULL,
    pdv             INT            NOT NULL,
    nrocupom        INT            NOT NULL,
    finalizadora    INT            NULL,
    Valor           DECIMAL(15,2)  NULL,
    -- hundredths
    troco           BIGINT         NULL DEFAULT 0,
    PRIMARY KEY (PK_FPAGTOCUPOM),
    KEY IX_FPAGTOCUPOM_CUPOM (dataproc, nroloja, pdv, nrocupom)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

-- Fiscal printer register of the day per PDV, all values in hundredths.
DROP TABLE IF EXISTS ecf;
CREATE TABLE ecf (
    PK_ECF       BIGINT  NOT NULL AUTO_INCREMENT,
    DataProc     DATE    NOT NULL,
    nroloja      INT     NOT NULL,
    Pdv          INT     NOT NULL,
    GtInicial    BIGINT  NULL,
    GtFinal      BIGINT  NULL,
    CancelFinal  BIGINT  NULL,
    DescFinal    BIGINT  NULL,
    PRIMARY KEY (PK_ECF),
    KEY IX_ECF_DIA (DataProc, nroloja, Pdv)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;

-- Electronic documents of the coupons; the emitter's series is in digits 23 to 31 of the key.
DROP TABLE IF EXISTS nfce;
CREATE TABLE nfce (
    PK_NFCE     BIGINT       NOT NULL AUTO_INCREMENT,
    dataproc    DATE         NOT NULL,
    nroloja     INT          NOT NULL,
    pdv         INT          NOT NULL,
    nrocupom    INT          NOT NULL,
    chave_nfe   VARCHAR(44)  NULL,
    numero_nfe  INT          NULL,
    -- 1 = authorised, 3 = number voided, 4 and 5 = cancellation document
    status      INT          NULL,
    PRIMARY KEY (PK_NFCE),
    KEY IX_NFCE_LOJA (nroloja, dataproc)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;
