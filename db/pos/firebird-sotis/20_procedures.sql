/* The day's totals per PDV that the analysis program compares with the ERP. The store is not a
   parameter: a Sotis database serves one store, so every PDV of the day is returned. */

SET TERM ^ ;

CREATE PROCEDURE SP_ANALISE_DIFERENCA (
    PAR_DATA DATE)
RETURNS (
    OUT_NUM_PDV         INTEGER,
    OUT_VAL_ITEM        NUMERIC(15,2),
    OUT_VAL_FINANCEIRO  NUMERIC(15,2),
    OUT_VAL_MR          NUMERIC(15,2))
AS
BEGIN
    FOR SELECT MOV_ECF,
               COALESCE(SUM(IIF(MOV_TPO_REGISTRO IN ('01', '91') AND COALESCE(MOV_TPO_PRODUTO, '') <> 'F',
                                COALESCE(MOV_VLR_TOTAL, 0) + COALESCE(MOV_ACRESCIMO_CUPOM, 0)
                                - COALESCE(MOV_DESCONTO_CUPOM, 0), 0)), 0),
               COALESCE(SUM(CASE WHEN MOV_TPO_REGISTRO = '03'
                                 THEN COALESCE(MOV_VLR_TOTAL, 0) - COALESCE(MOV_VLR_TROCO, 0)
                                 WHEN MOV_TPO_REGISTRO IN ('60', '70', '90')
                                 THEN COALESCE(MOV_VLR_TROCO, 0) - COALESCE(MOV_VLR_TOTAL, 0)
                                 ELSE 0 END), 0),
               COALESCE(SUM(IIF(MOV_TPO_REGISTRO = '10', COALESCE(MOV_VLR_TOTAL, 0), 0)), 0)
        FROM TB_PDV_MOVOUTRA
        WHERE MOV_DT_MOVIMENTO = :PAR_DATA AND COALESCE(MOV_FLAG_C, '') = ''
        GROUP BY MOV_ECF
        ORDER BY MOV_ECF
        INTO OUT_NUM_PDV, OUT_VAL_ITEM, OUT_VAL_FINANCEIRO, OUT_VAL_MR
    DO
        SUSPEND;
END^

SET TERM ; ^

COMMIT;
