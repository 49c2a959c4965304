-- Store register of the control schema, read by the analysis program. Store 100 is the chain's
-- central office and never appears in the analysis lists.
CREATE DATABASE IF NOT EXISTS controle CHARACTER SET utf8mb4;

DROP TABLE IF EXISTS controle.pf_loja;
CREATE TABLE controle.pf_loja (
    nroloja        INT          NOT NULL,
    -- with punctuation, as registered
    cgc            VARCHAR(20)  NULL,
    razao          VARCHAR(50)  NULL,
    nome_fantasia  VARCHAR(35)  NULL,
    PRIMARY KEY (nroloja)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;
