#pragma once
// One PDV of one store and day, coupon by coupon: the point of sale's item and payment totals beside the
// ERP's, and the schedule of re-posts that the integrator works off.
#include <QDate>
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
};

// True when the four totals, read as currency values, are not all equal.
bool calculaDiferencaCupom(const LinhaDetalhe& linha);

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

    // alteraQueryFinanceiro: the ERP payment statement follows the screen's check box from the next
    // search on.
    void alteraQueryFinanceiro(bool comBaseNaReferencia);
    const QString& textoFinanceiroGestao() const { return m_financeiroGestao; }

    // The search. Rows built before a failure stay in `linhas`; returns empty on success, else the error
    // text (the screen adds "Erro:").
    QString pesquisa(int lojaGestao, int pdv, const QDate& dia, QList<LinhaDetalhe>& linhas);

    // True when the coupon has a schedule not yet concluded. Throws ErroAgendamento.
    bool existeAgendamentoCupom(const QDateTime& pData, int pLoja, int pPdv, int pCupom);
    // Writes one schedule row per coupon without a pending one, in the order given; each insert commits
    // on its own. `gravados` counts the rows written, also when a later one fails. Empty on success.
    QString agenda(const QList<LinhaDetalhe>& marcadas, int* gravados = nullptr);

private:
    AnaliseSessao& m_sessao;
    LojasAnalise& m_lojas;
    QString m_financeiroGestao;
};
