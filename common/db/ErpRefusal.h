#pragma once

#include <QFlags>
#include <QString>

#include <array>

// What a refusal of the ERP says, told by the words its message carries, upper-cased: the exceptions that
// the ERP's triggers and procedures raise, the names of its keys, and the words of a lock conflict. Each
// word is looked for on its own, so that a message may carry several ("EXC_EXISTE_CUPOM" carries
// "EXISTE_CUPOM" and "EXISTE" as well).
class ErpRefusal {
public:
    enum Word : unsigned {
        ProdDiversos = 1u << 0,         // "EXC_PROD_DIVERSOS": a product the company rule keeps out
        SemControleFiscal = 1u << 1,    // "EXC_NAO_TEM_CONTROLE_FISCAL": a store without fiscal books
        TesConferida = 1u << 2,         // "EXC_TES_CONFERIDA": the treasury day is conferred
        ExcExisteCupom = 1u << 3,       // "EXC_EXISTE_CUPOM": the coupon's treasury rows are there
        ExisteCupom = 1u << 4,          // "EXISTE_CUPOM"
        FkOperador = 1u << 5,           // "FK_TAB_CAIXA_MOV_TEMP_2": an operator the ERP does not know
        FkTipoMovimento = 1u << 6,      // "FK_TAB_CAIXA_MOV_TEMP_4": a movement type the ERP does not know
        Existe = 1u << 7,               // "EXISTE": the row is there already
        Existente = 1u << 8,            // "EXISTENTE"
        Conferida = 1u << 9,            // "CONFERIDA": a day the ERP's users have conferred
        PkFluxo = 1u << 10,             // "PK_FLUXO": the receivable is there already
        PkSeqCupom = 1u << 11,          // "PK_TAB_SEQ_CUPOM": the coupon is in the sequence register
        PkCupomCancelado = 1u << 12,    // "PK_TAB_CUPOM_CANCELADO": the cancelled coupon is registered
        PkCupomFinalizadora = 1u << 13, // "PK_TAB_CUPOM_FINALIZADORA": the payment line is there already
        PkMapaResumo = 1u << 14,        // "PK_TAB_MR": the daily summary is there (and conferred)
        Deadlock = 1u << 15,            // "DEADLOCK": a lock conflict
        Conflito = 1u << 16,            // "CONFLITO": a lock conflict, in the ERP's words
    };
    Q_DECLARE_FLAGS(Words, Word)

    static constexpr std::array<Word, 17> kAll{ProdDiversos,     SemControleFiscal,   TesConferida,    ExcExisteCupom,
                                               ExisteCupom,      FkOperador,          FkTipoMovimento, Existe,
                                               Existente,        Conferida,           PkFluxo,         PkSeqCupom,
                                               PkCupomCancelado, PkCupomFinalizadora, PkMapaResumo,    Deadlock,
                                               Conflito};

    // A row that is there already, or a day that is conferred: nothing to post, nothing lost.
    static constexpr unsigned kJaRegistrada = Existe | Existente | Conferida;

    explicit ErpRefusal(const QString& message);

    Words words() const { return m_words; }
    bool has(Word word) const { return m_words.testFlag(word); }
    bool hasAny(unsigned words) const { return (unsigned(m_words) & words) != 0; }
    // Another transaction holds the row: the statement may succeed when tried again.
    bool isLockConflict() const { return hasAny(Deadlock | Conflito); }

    // The word as the ERP writes it.
    static const char* text(Word word);

private:
    Words m_words;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ErpRefusal::Words)
