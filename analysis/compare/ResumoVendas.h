#pragma once
// The sales summary: per day, store and PDV with sales on either side, three point-of-sale totals beside
// the ERP's.
#include <QDate>
#include <QList>
#include <QString>

class AnaliseSessao;
class LojasAnalise;

struct LinhaResumo {
    QDate DATA;
    int LOJA = 0; // ERP store code, 0 without counterpart
    int PDV = 0;
    double MAPA_GESTAO = 0, MAPA_FRENTE = 0, ITENS_GESTAO = 0, ITENS_FRENTE = 0, FINANC_GESTAO = 0, FINANC_FRENTE = 0;
    bool DIFERENCA = false;
    // Sales that only the ERP has for this store, day and PDV: the point of sale shows 0,00.
    bool erpOnly = false;
};

// True when the six totals, read as currency values, are not all equal.
bool calculaDiferenca(const LinhaResumo& linha);

// The amount the difference column shows: ERP items minus point-of-sale items, in cents' precision.
double differenceAmount(const LinhaResumo& linha);

// The pairs of totals (ERP and point of sale) whose cells a difference row marks: a pair whose two sides
// disagree; when every pair agrees across the sides, the pairs that disagree with the items of their side.
enum class SummaryPair { Mapa, Itens, Financeiro };
QList<SummaryPair> differingPairs(const LinhaResumo& linha);
// The same rule over any pairs of totals; the items' pair must be among them.
struct TotalPair {
    SummaryPair pair;
    double erp = 0, pos = 0;
};
QList<SummaryPair> differingPairs(const QList<TotalPair>& pares);

// The situation text of a row ("Somente no Tavarix" for ERP-only sales), empty for the ordinary rows.
QString situacaoResumo(const LinhaResumo& linha);

// The sums of the rows' amounts, each kept at cents, as a row without date, store or PDV.
LinhaResumo totaisResumo(const QList<LinhaResumo>& linhas);

// Where the last search spent its time, in milliseconds.
struct TemposResumo {
    qint64 listaMs = 0;   // qrPdvVendas, read whole
    qint64 preparoMs = 0; // the point-of-sale totals and the ERP steps prepared
    qint64 gestaoMs = 0;  // the ERP steps of every store and day, and their commit
    qint64 frenteMs = 0;  // the three point-of-sale totals of every store and day
};

class ResumoVendas {
public:
    ResumoVendas(AnaliseSessao& sessao, LojasAnalise& lojas);
    // Runs the search. Rows built before a failure stay in `linhas`. Returns empty on success, else the
    // error text (the screen adds "Erro na pesquisa dos registros. Erro: ").
    // Every day of the period is asked of the ERP for every store that has an ERP code, also where the point
    // of sale sold nothing: the ERP's PDVs that the point of sale does not have become rows of their own
    // (`erpOnly`), placed among the store and day's PDVs in PDV order.
    QString pesquisa(const QDate& inicio, const QDate& fim, const QList<int>& lojasFrente, QList<LinhaResumo>& linhas);
    int execucoesErp() const { return m_execucoesErp; } // STP_REL_TES_VDA runs of the last search
    const TemposResumo& tempos() const { return m_tempos; }

private:
    AnaliseSessao& m_sessao;
    LojasAnalise& m_lojas;
    int m_execucoesErp = 0;
    TemposResumo m_tempos;
};

// The grid as semicolon-separated text: header line with the grid's titles, dates day/month/year,
// amounts with a decimal comma and two decimals, the difference and the situation last.
QString resumoCsv(const QList<LinhaResumo>& linhas);
