#pragma once

#include "RecordingSyncView.h"
#include "TestSupport.h"

#include "context/SyncContext.h"
#include "cycle/CouponReader.h"
#include "data/TDMTabFRENTE.h"
#include "data/TDMTabGST.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The integrator's side of an integration test: fresh point-of-sale and ERP databases, KORVA.XML for both
// (TestSupport::korvaValues) in a temporary folder, both connections open and the context built over a
// recording view. Like the rest of TestSupport it reports failure through its error text.
class SyncRig {
public:
    // One row of TAB_OCORRENCIA_ONLINE.
    struct Ocorrencia {
        int tipo = -1;
        int loja = -1;
        int pdv = -1;
        qint64 cupom = -1;
        QDate dia;
        QString titulo, texto, excecao, sql;
        QDateTime quando; // DTA_OCORRENCIA
    };

    // Both steps below, for a test that needs no more.
    bool abre(QString* error, const QMap<int, QString>& extra = {});
    // A fresh point-of-sale database on the shared MariaDB (posDb, maria).
    bool novaFrente(QString* error);
    // A fresh ERP database, KORVA.XML for it and the point of sale of novaFrente in a new folder (korvaFolder),
    // both connections open and a new context. extra: KORVA.XML values (KorvaField keys) added to or
    // replacing the standard ones. Without novaFrente only the ERP is there: KORVA.XML names no point of sale
    // and frente stays unconnected.
    bool novoErp(QString* error, const QMap<int, QString>& extra = {});
    // novoErp in two steps, for a test that fills the ERP on a connection of its own before the integrator's
    // connections open: the fresh ERP and KORVA.XML first, nothing opened, then the connections and context.
    bool preparaErp(QString* error, const QMap<int, QString>& extra = {});
    bool conecta(QString* error);
    // Runs the statements on the ERP of preparaErp over a connection of its own, committed and closed before
    // it returns (the embedded engine then leaves the file to the integrator); stops at the first error.
    bool preencheErp(const QStringList& statements, QString* error) const;
    // Runs salesgen on the KORVA.XML of preparaErp with the options given (it fills both databases);
    // error: what it wrote when it failed.
    bool geraVendas(const QStringList& opcoes, QString* error) const;
    // Runs the integrator headless on the KORVA.XML of preparaErp until nothing is left to post; returns its
    // exit code (-1 when it hung and was killed) and its output in saida.
    int integra(QString* saida) const;
    // The context and both connections closed, the databases left as they are.
    void fecha();

    DbConnection& erp() { return gst->SQLConnGST; }
    DbConnection& pos() { return frente->ZConnectFrtRtg; }

    // Every occurrence recorded, oldest first; ocorrenciasDe for a test that keeps its own ERP connection
    // (a QSqlDatabase one for a test whose program under test ran in a process of its own). ok (when given)
    // says whether the table could be read.
    QList<Ocorrencia> ocorrencias(bool* ok = nullptr) { return ocorrenciasDe(erp(), ok); }
    static QList<Ocorrencia> ocorrenciasDe(DbConnection& erp, bool* ok = nullptr);
    static QList<Ocorrencia> ocorrenciasDe(const QSqlDatabase& erp, bool* ok = nullptr);
    // How many occurrences pass the test (every one without a test), or bear the title; -1 when the table
    // cannot be read, so that a count of none still needs a readable table.
    int contaOcorrencias(const std::function<bool(const Ocorrencia&)>& cond = {}) {
        return contaOcorrenciasDe(erp(), cond);
    }
    static int contaOcorrenciasDe(DbConnection& erp, const std::function<bool(const Ocorrencia&)>& cond = {});
    int ocorrenciasCom(const QString& titulo);
    // Every occurrence, one line each ("title | text | exception | sql"), for a comparison that shows them.
    QString resumoOcorrencias();

    QTemporaryDir dir;
    QString korvaFolder;
    TestSupport::ServerInfo maria;
    QString posDb;
    QString erpFile;
    std::unique_ptr<TDMTabGST> gst;
    std::unique_ptr<TDMTabFRENTE> frente;
    RecordingSyncView view;
    std::unique_ptr<SyncContext> ctx;

private:
    int m_folders = 0;
};
