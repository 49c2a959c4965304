#pragma once
// One PDV of one store and day, coupon by coupon: the point of sale's item and payment totals beside the
// ERP's, and the schedule of re-posts that the integrator works off.
#include "compare/ResumoVendas.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

class AnaliseSessao;
class LojasAnalise;

struct LinhaDetalhe {
    QDate DATA;
    int LOJA = 0; // ERP store code
    int PDV = 0;
    int CUPOM = 0; // COO
    double ITENS_GESTAO = 0, ITENS_FRENTE = 0, FINANC_GESTAO = 0, FINANC_FRENTE = 0;
    bool DIFERENCA = false;
    bool REPROCESSA = false;
    bool DELETA_FINANCEIRO = false;
    // A coupon that only the ERP has: no point-of-sale record, so it cannot be re-posted.
    bool erpOnly = false;
    // TIPO_REPROC of the coupon's schedule not yet concluded in TAB_FRENTE_REPROC; -1 without one.
    int pendingKind = -1;
};

// True when the four totals, read as currency values, are not all equal.
bool calculaDiferencaCupom(const LinhaDetalhe& linha);
// ERP items minus point-of-sale items.
double differenceAmount(const LinhaDetalhe& linha);
// The pairs (items, payments) whose cells a difference row marks, by the summary's rule.
QList<SummaryPair> differingPairs(const LinhaDetalhe& linha);
// What the row's situation column says: an ERP-only coupon, or the pending schedule and its kind.
QString situacaoDetalhe(const LinhaDetalhe& linha);

// What one scheduling did: rows written, pending entries given the new kind, pending entries kept as they
// were (already of the kind asked for).
struct SchedulingOutcome {
    int inserted = 0;
    int updated = 0;
    int kept = 0;
};
// "N cupom(ns) agendado(s), N atualizado(s), N já agendado(s)"
QString textoAgendamento(const SchedulingOutcome& resultado);

// A failed statement of the schedule check; the caller decides what to show.
class ErroAgendamento : public std::runtime_error {
public:
    explicit ErroAgendamento(const QString& texto) : std::runtime_error(texto.toStdString()) {}
    QString texto() const { return QString::fromStdString(what()); }
};

class DetalhePdv {
public:
    // More marked coupons than this are refused in one go.
    static constexpr int kLimiteReprocesso = 10;

    DetalhePdv(AnaliseSessao& sessao, LojasAnalise& lojas);

    // ERP statements, line by line.
    static QStringList qrTotItensCooGestao();
    // The checked form sums the coupon's payment methods; the other its receivables and cash movements.
    static QStringList qrTotFinancCooGestao(bool comBaseNaReferencia);
    static QStringList qrExisteAgendCupom();
    static QStringList qrInsereReproc();
    // The pending schedules of one store, PDV and day, and the change of a pending entry's kind.
    static QStringList qrAgendamentosPendentes();
    static QStringList qrAtualizaTipoReproc();

    // alteraQueryFinanceiro: the ERP payment statement follows the screen's check box from the next
    // search on.
    void alteraQueryFinanceiro(bool comBaseNaReferencia);
    const QString& textoFinanceiroGestao() const { return m_financeiroGestao; }

    // The search. The point of sale's coupons in its order, then the coupons that only the ERP has
    // (`erpOnly`, 0,00 on the point of sale) by number; each row knows its pending schedule. Rows built
    // before a failure stay in `linhas`; returns empty on success, else the error text (the screen adds
    // "Erro:").
    QString pesquisa(int lojaGestao, int pdv, const QDate& dia, QList<LinhaDetalhe>& linhas);

    // True when the coupon has a schedule not yet concluded. Throws ErroAgendamento.
    bool existeAgendamentoCupom(const QDateTime& pData, int pLoja, int pPdv, int pCupom);
    // The refusal of a batch that holds coupons only the ERP has (they name them), empty otherwise.
    static QString recusaSomenteGestao(const QList<LinhaDetalhe>& marcadas);
    // Writes one schedule row per coupon without a pending one, in the order given; a coupon with a pending
    // one of another kind has that entry changed to the kind asked for, one of the same kind is kept. Each
    // write commits on its own. `gravados` counts the rows written and `resultado` every case, also when a
    // later one fails. A batch holding an ERP-only coupon is refused before anything is written. Empty on
    // success, else the message.
    QString agenda(const QList<LinhaDetalhe>& marcadas, int* gravados = nullptr,
                   SchedulingOutcome* resultado = nullptr);

private:
    QString leAgendamentosPendentes(const QDate& dia, int loja, int pdv, QHash<int, QList<int>>& pendentes);

    AnaliseSessao& m_sessao;
    LojasAnalise& m_lojas;
    QString m_financeiroGestao;
};
