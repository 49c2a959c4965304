-- Store register of the integration schema: the stores the integrator serves, with the CNPJ that
-- maps each one to the ERP store.
CREATE DATABASE IF NOT EXISTS integracao CHARACTER SET utf8mb4;

DROP TABLE IF EXISTS integracao.lojas_ativas;
CREATE TABLE integracao.lojas_ativas (
    PK_LOJA        INT          NOT NULL AUTO_INCREMENT,
    NUMERO_LOJA    INT          NOT NULL,
    -- As typed in the point of sale, punctuation included; the ERP side compares digits only.
    CNPJ           VARCHAR(19)  NULL,
    RAZAO_SOCIAL   VARCHAR(50)  NULL,
    NOME_FANTASIA  VARCHAR(35)  NULL,
    PRIMARY KEY (PK_LOJA),
    UNIQUE KEY UK_LOJAS_ATIVAS_NUMERO (NUMERO_LOJA)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;
