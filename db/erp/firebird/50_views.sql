/*
 * iTavarix ERP stand-in: views.
 */

/* The customer's own payment condition and the payment method it applies to. Customers without a
   condition of their own have no row. */
CREATE VIEW VW_CONDICAO_CLIENTE (
    COD_CLIENTE,
    COD_ENTIDADE,
    NUM_CONDICAO,
    COD_CONDICAO,
    DES_CONDICAO,
    DES_DEFINICAO)
AS
SELECT CLI.COD_CLIENTE,
       CLI.COD_ENTIDADE,
       CLI.NUM_CONDICAO,
       CLI.COD_CONDICAO,
       COND.DES_CONDICAO,
       COND.DES_DEFINICAO
FROM TAB_CLIENTE CLI
     LEFT JOIN TAB_CONDICAO COND ON (COND.COD_CONDICAO = CLI.COD_CONDICAO)
WHERE CLI.COD_CONDICAO IS NOT NULL;

COMMIT;
