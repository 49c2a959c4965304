#pragma once

#include "RecordingSyncView.h"
#include "TestSupport.h"

#include "context/SyncContext.h"
#include "data/TDMTabFRENTE.h"
#include "data/TDMTabGST.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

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
    };

    // Both steps below, for a test that needs no more.
    bool abre(QString* error, const QMap<int, QString>& extra = {});
    // A fresh point-of-sale database on the shared MariaDB (posDb, maria).
    bool novaFrente(QString* error);
    // A fresh ERP database, KORVA.XML for it and the point of sale of novaFrente in a new folder (korvaFolder),
    // both connections open and a new context. extra: KORVA.XML values (KorvaField keys) added to or
    // replacing the standard ones.
    bool novoErp(QString* error, const QMap<int, QString>& extra = {});
    // The context and both connections closed, the databases left as they are.
    void fecha();

    DbConnection& erp() { return gst->SQLConnGST; }
    DbConnection& pos() { return frente->ZConnectFrtRtg; }

    // Every occurrence recorded, oldest first; ocorrenciasDe for a test that keeps its own ERP connection.
    QList<Ocorrencia> ocorrencias() { return ocorrenciasDe(erp()); }
    static QList<Ocorrencia> ocorrenciasDe(DbConnection& erp);
    // The same, one line each ("title | text | exception | sql"), for a comparison that shows them.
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
