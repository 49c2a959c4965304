/*
 * Turns the message of a refusal into a set of flags, one per word found in it, which callers then
 * query through has(), hasAny() and isLockConflict().
 */
#include "db/ErpRefusal.h"

const char* ErpRefusal::text(Word word) {
    switch (word) {
    case ProdDiversos:
        return "EXC_PROD_DIVERSOS";
    case SemControleFiscal:
        return "EXC_NAO_TEM_CONTROLE_FISCAL";
    case TesConferida:
        return "EXC_TES_CONFERIDA";
    case ExcExisteCupom:
        return "EXC_EXISTE_CUPOM";
    case ExisteCupom:
        return "EXISTE_CUPOM";
    case FkOperador:
        return "FK_TAB_CAIXA_MOV_TEMP_2";
    case FkTipoMovimento:
        return "FK_TAB_CAIXA_MOV_TEMP_4";
    case Existe:
        return "EXISTE";
    case Existente:
        return "EXISTENTE";
    case Conferida:
        return "CONFERIDA";
    case PkFluxo:
        return "PK_FLUXO";
    case PkSeqCupom:
        return "PK_TAB_SEQ_CUPOM";
    case PkCupomCancelado:
        return "PK_TAB_CUPOM_CANCELADO";
    case PkCupomFinalizadora:
        return "PK_TAB_CUPOM_FINALIZADORA";
    case PkMapaResumo:
        return "PK_TAB_MR";
    case Deadlock:
        return "DEADLOCK";
    case Conflito:
        return "CONFLITO";
    }
    // Each word in kAll needs its case above: every message contains the empty string, so a word
    // without a case would be set for all of them.
    return "";
}

ErpRefusal::ErpRefusal(const QString& message) {
    const QString upper = message.toUpper();
    // No stop at the first match: "EXC_TES_CONFERIDA" sets TesConferida and also Conferida, so it
    // counts under kJaRegistrada too.
    for (const Word word : kAll)
        if (upper.contains(QLatin1String(text(word))))
            m_words |= word;
}
