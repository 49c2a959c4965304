#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

#include "cycle/StepOutcome.h"
#include "util/DailyNotice.h"

class SyncContext;
class DayGates;

// One run of the sync cycle: the pending list through the gates and the posting steps, coupon by coupon,
// then the follow-up jobs. A coupon is one unit of work on the ERP: all its writes go into one transaction,
// its register row first, committed once every step has answered Done, AlreadyThere or Refused; any failure
// rolls it back whole and leaves it pending. Its read flags on the point of sale follow the commit. The
// posting steps are plugged in by the engine (and by tests, which can make one of them fail).
class CycleDriver {
public:
    CycleDriver(SyncContext* ctx, DayGates* gates) : m_ctx(ctx), m_gates(gates) {}

    // What the current coupon's electronic document says, as the register wants it.
    struct DadosCfe {
        qint64 numero = 0; // CFE as an integer, 0 when empty
        QString serieSat;
        QString chaveAcesso;
        QString pis;      // "0,00" when empty
        QString cofins;   // "0,00" when empty
        qint64 chave = 0; // PK_CFE, 0 when empty
    };

    // The steps of a coupon, in the order the run calls them.
    struct Passos {
        // nullopt: the check itself failed; the coupon is left pending.
        std::function<std::optional<bool>()> existeTabSeqCupom;
        // The register row, the coupon's key in the ERP: AlreadyThere means another pass (another copy of
        // the integrator) posted the coupon, which then only gets its flags.
        std::function<StepOutcome(int, int, qint64, qint64, const QDateTime&, const QString&, const QString&,
                                  const DadosCfe&)>
            InsereTabSeqCupom;
        std::function<StepOutcome()> ProcessaCupomFinalizadora;
        std::function<StepOutcome()> ProcessaCupomFinalizadoraNF;
        std::function<StepOutcome()> VerificaTabLogVenda;
        std::function<StepOutcome()> ProcessaCuponsNaoFiscais;
        std::function<StepOutcome()> ProcessaItens;
        std::function<StepOutcome(const QDateTime&, int, int, qint64)> CriaLogTransfTitularidade;
        std::function<StepOutcome()> ProcessaFinanceiro;
        std::function<StepOutcome(qint64, qint64, int, int, const QDateTime&, const QString&, const QString&)>
            ProcessaCancelamentoAnt;
        std::function<void(int)> AtualizaFlagCupom;
        std::function<bool(int)> AtualizaFlagCfe;
    } passos;

    // The financial Parts' values reset at the start of every run (TipoFinalizadora, X).
    std::function<void()> reiniciaValoresFinanceiros;
    // The engine's side: the shutdown time, the log view's date, the follow-up jobs.
    std::function<bool()> executaFechamentoAutomatico;
    std::function<void()> ajustaDataLog;
    std::function<void()> executaReprocessosDiarios;
    std::function<void()> ExecutaFrtRtgMR;
    std::function<void()> envioAnaliseCriticas;
    std::function<void()> executaReprocessoCupomAgendado;
    std::function<void()> atualizaVerificacao;

    enum class Fim { Normal, Desligado, FechamentoAutomatico };

    // The cycle entry: one run when the switch is on; an exception that escapes the run reaches only the
    // debug trace.
    void ExecutaFrenteRetaguarda();
    Fim ExecutaFrenteRetag();

    // Rows of the pending list that the last run read (0 when it read nothing): a backlog is drained when
    // a run finds nothing.
    int pendentesLidos() const { return m_pendentesLidos; }
    // The rows of the last run that wait (no usable date, no start of day, PDV not registered), each as
    // "<row>: <reason>". A run that read nothing else has nothing it can post.
    const QStringList& esperando() const { return m_esperando; }
    // Rows of the last run that were taken up for posting (read minus waiting).
    int pendentesTentados() const { return m_pendentesLidos - int(m_esperando.size()); }
    // The coupons of the last run that failed and stay pending, each as "<row>: <reason>".
    const QStringList& falhados() const { return m_falhados; }

    // Builds the reader's statement texts and reports each reading text to the debug trace.
    static void SetSQL(SyncContext& ctx);
    // The SQL catalogue of the "SQL" tab: (description, statement) in the catalogue's order.
    static QList<QPair<QString, QString>> catalogoSql();

private:
    enum class Resultado { Seguinte, Fim };
    Resultado processaCupom(int linha, QDate* vDataIniDia, Fim* fim);
    // The row in hand waits: listed with its reason, and reported (title, text) at most once a day.
    void aguarda(const QString& motivo, const QString& titulo = QString(), const QString& texto = QString());
    QString descricaoDoRegistro() const;
    // Whether the report (title, text) of the row in hand that `chave` names is due: not yet made today, by
    // this process (noted in memory) nor by an earlier one (the ERP's occurrences of the day).
    bool relataHoje(const QString& chave, const QString& titulo, const QString& texto);
    void marcaLido();
    // The row in hand falls before a closing: warned about (title, text), the trace point given, marked read.
    void anteriorAoFechamento(const QString& titulo, const QString& texto, const QString& ponto);
    // Sets the electronic document's read flag when the coupon has one; false when that failed.
    bool marcaCfeLido();
    static DadosCfe dadosCfe(SyncContext& ctx);
    void rollbackAbertas();
    // The coupon's unit of work: posts it whole or leaves nothing. Throws what a step threw.
    void lancaCupom(int linha);
    // The coupon in hand failed: its unit is rolled back, it stays pending, and its reasons (the steps'
    // occurrences and one line with the cause) are written at most once a day.
    void falhaDoCupom(const QString& titulo, const QString& motivo);

    SyncContext* m_ctx;
    DayGates* m_gates;
    int m_pendentesLidos = 0;
    QStringList m_esperando;
    QStringList m_falhados;
    int m_marcadosNaPagina = 0;
    // What this process reported (waiting rows, unreadable details, failed coupons): each again the next day.
    DailyNotice m_avisados;
};
