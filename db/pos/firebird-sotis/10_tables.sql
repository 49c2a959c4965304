/* Stores and the movement lines of the Sotis point of sale, as far as the analysis program reads them. */

CREATE TABLE TB_UNIDADE (
    UNI_ID        INTEGER NOT NULL,
    /* with punctuation, as registered */
    UNI_CNPJ      VARCHAR(20),
    UNI_NOME      VARCHAR(60),
    UNI_REDUZIDO  VARCHAR(30),
    CONSTRAINT PK_TB_UNIDADE PRIMARY KEY (UNI_ID)
);

CREATE GENERATOR GEN_TB_PDV_MOVOUTRA;

/* The PDVs' register lines. MOV_TPO_REGISTRO says what a line is:
     '01' item sold, '91' item of a coupon the till continued (both sales);
     '03' payment (MOV_VLR_TOTAL received, MOV_VLR_TROCO change);
     '60', '70', '90' payment corrections, taken off the coupon's payments;
     '10' the PDV's daily-summary total (reduction) of the day.
   MOV_FLAG_C empty or NULL: valid; 'C': cancelled, counted nowhere. Items of product type 'F' are
   not sales. */
CREATE TABLE TB_PDV_MOVOUTRA (
    MOV_ID               INTEGER NOT NULL,
    MOV_DT_MOVIMENTO     DATE NOT NULL,
    MOV_LOJA             INTEGER NOT NULL,
    MOV_ECF              INTEGER NOT NULL,
    MOV_COO              INTEGER,
    MOV_TPO_REGISTRO     CHAR(2) NOT NULL,
    MOV_TPO_PRODUTO      CHAR(1),
    MOV_FLAG_C           CHAR(1),
    MOV_VLR_TOTAL        NUMERIC(15,2) DEFAULT 0,
    MOV_VLR_TROCO        NUMERIC(15,2) DEFAULT 0,
    MOV_ACRESCIMO_CUPOM  NUMERIC(15,2) DEFAULT 0,
    MOV_DESCONTO_CUPOM   NUMERIC(15,2) DEFAULT 0,
    MOV_COD_TRIB         VARCHAR(10),
    MOV_LEG_TRIB         VARCHAR(40),
    PRO_ID               VARCHAR(20),
    CONSTRAINT PK_TB_PDV_MOVOUTRA PRIMARY KEY (MOV_ID)
);

CREATE INDEX IX_TB_PDV_MOVOUTRA_DIA ON TB_PDV_MOVOUTRA (MOV_DT_MOVIMENTO, MOV_LOJA, MOV_ECF);

SET TERM ^ ;

CREATE TRIGGER TB_PDV_MOVOUTRA_BI FOR TB_PDV_MOVOUTRA
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
    IF (NEW.MOV_ID IS NULL) THEN
        NEW.MOV_ID = GEN_ID(GEN_TB_PDV_MOVOUTRA, 1);
END^

SET TERM ; ^

COMMIT;
