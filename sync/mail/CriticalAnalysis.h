#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class SyncContext;

// The daily critical analysis: once a day, after a sync run, the ERP compares the point-of-sale totals of
// the last day with sales against what was posted, PDV by PDV, and the list of differences is mailed to
// the maker's support. The comparison is done by ERP procedures; this class builds the report from their
// results and sends it.
class CriticalAnalysis {
public:
    explicit CriticalAnalysis(SyncContext* ctx) : m_ctx(ctx) {}

    // "Encaminhar analise de críticas a Vestrimond?": when off, the analysis still runs once a day and
    // nothing is mailed.
    bool enviaEmailAtivo = false;
    // TAV_VARNO_SYNC_EMAIL.ini; read at every sending, so a corrected file needs no restart.
    QString arquivoEmail;

    // The daily job at the end of a run. The marker event of the day keeps it to one run a day; a failure
    // of the ERP side leaves no marker, so a later run tries again.
    void envioAnaliseCriticas();
    // Builds the report of pData and mails it when pEnvioEmail is true. false when an ERP statement failed
    // (recorded as an occurrence; the report is then not sent).
    bool analiseVendas(bool pEnvioEmail, const QDate& pData);
    // Sends one message when sending is switched on; the outcome goes to the occurrence log only.
    void enviaEmail(const QString& pAssunto, const QString& pMensagem);

    // The report as the last analiseVendas built it (also when it was not sent); empty after a daily job
    // that found no day to analyse.
    QStringList relatorio() const { return m_relatorio; }

    static const QString kSeparador;

    // Statement texts, line by line.
    static QStringList QryVerificaEnvio();
    static QStringList QryVerifUltDtaVda();
    static QStringList QryLojaCritica();
    static QStringList QryRelTesVda();
    static QStringList QryResumoVendas(int BD);

private:
    void registraFalhaAnalise(const QString& mensagem);

    SyncContext* m_ctx;
    QStringList m_relatorio;
};
