/*
 * iTavarix ERP stand-in: the rows the programs need before any master data exists.
 * Stores, PDVs, payment methods, customers, products and taxation come from the sales generator
 * or from each test.
 */

/* The company rule: no cash customer yet, unregistered products posted as miscellaneous. */
INSERT INTO TAB_PARAMETRO_EMPRESA (COD_EMPRESA, COD_PARCEIRO, FLG_INSERE_PROD_DIVERSOS, COD_PRODUTO_DIVERSOS)
VALUES (1, NULL, 'S', NULL);

/* Movement types the integrator relies on: the point-of-sale functions (3 sale, 16 withdrawal,
   21 reinforcement, 23 opening, 24 closing) and the codes it writes itself (3 money received,
   95 voucher, 99 change). */
INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, STATUS_TIPO, COD_TIPO_PDV) VALUES (3, 'VENDA', 'S', 3);
INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, STATUS_TIPO, COD_TIPO_PDV) VALUES (16, 'SANGRIA', 'N', 16);
INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, STATUS_TIPO, COD_TIPO_PDV) VALUES (21, 'REFORCO', 'S', 21);
INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, STATUS_TIPO, COD_TIPO_PDV) VALUES (23, 'ABERTURA DE CAIXA', 'S', 23);
INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, STATUS_TIPO, COD_TIPO_PDV) VALUES (24, 'FECHAMENTO DE CAIXA', 'N', 24);
INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, STATUS_TIPO, COD_TIPO_PDV) VALUES (95, 'CONTRA-VALE', 'N', NULL);
INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, STATUS_TIPO, COD_TIPO_PDV) VALUES (99, 'TROCO', 'N', NULL);

COMMIT;
