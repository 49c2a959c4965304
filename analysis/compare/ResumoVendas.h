#pragma once
// The sales summary: per day, store and PDV with sales on the point of sale, three point-of-sale
// totals beside the ERP's.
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
};

// True when the six totals, read as currency values, are not all equal.
bool calculaDiferenca(const LinhaResumo& linha);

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
// amounts with a decimal comma and two decimals.
QString resumoCsv(const QList<LinhaResumo>& linhas);
