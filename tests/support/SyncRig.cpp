#include "SyncRig.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

bool SyncRig::abre(QString* error, const QMap<int, QString>& extra) {
    return novaFrente(error) && novoErp(error, extra);
}

bool SyncRig::novaFrente(QString* error) {
    const auto server = TestSupport::mariaDbServer();
    if (!server) {
        *error = QStringLiteral("the mariadb fixture has not run");
        return false;
    }
    maria = *server;
    posDb = TestSupport::freshPosDatabase(error);
    return !posDb.isEmpty();
}

bool SyncRig::novoErp(QString* error, const QMap<int, QString>& extra) {
    fecha();
    if (!dir.isValid()) {
        *error = QStringLiteral("no temporary folder: ") + dir.errorString();
        return false;
    }
    erpFile = TestSupport::freshErpDatabase(error);
    if (erpFile.isEmpty())
        return false;
    QMap<int, QString> values = TestSupport::korvaValues(erpFile, posDb);
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        values.insert(it.key(), it.value());
    korvaFolder = dir.filePath(QStringLiteral("korva%1").arg(++m_folders));
    if (!QDir().mkpath(korvaFolder)) {
        *error = QStringLiteral("cannot create ") + korvaFolder;
        return false;
    }
    if (!TestSupport::writeKorva(korvaFolder, values, error))
        return false;
    gst = std::make_unique<TDMTabGST>();
    frente = std::make_unique<TDMTabFRENTE>();
    gst->configFolder = frente->configFolder = korvaFolder;
    if (!gst->ConectaBD(0)) {
        *error = gst->vErro;
        return false;
    }
    if (!frente->ConectaBD()) {
        *error = frente->vErroFrente;
        return false;
    }
    ctx = std::make_unique<SyncContext>(gst.get(), frente.get(), &view);
    return true;
}

void SyncRig::fecha() {
    ctx.reset();
    frente.reset();
    gst.reset();
}

QList<SyncRig::Ocorrencia> SyncRig::ocorrenciasDe(DbConnection& erp) {
    QList<Ocorrencia> list;
    QSqlQuery q = erp.newQuery();
    if (!q.exec(QStringLiteral("SELECT NUM_TIPO, COD_LOJA, NUM_PDV, NUM_CUPOM_FISCAL, DTA_CUPOM, DES_TITULO, "
                               "DES_TEXTO, DES_EXCECAO, DES_SQL FROM TAB_OCORRENCIA_ONLINE ORDER BY NUM_OCORRENCIA")))
        qWarning("%s", qPrintable(q.lastError().text()));
    while (q.next())
        list << Ocorrencia{q.value(0).toInt(),      q.value(1).toInt(),    q.value(2).toInt(),
                           q.value(3).toLongLong(), q.value(4).toDate(),   q.value(5).toString(),
                           q.value(6).toString(),   q.value(7).toString(), q.value(8).toString()};
    return list;
}

QString SyncRig::resumoOcorrencias() {
    QStringList linhas;
    for (const Ocorrencia& o : ocorrencias())
        linhas << QStringLiteral("%1 | %2 | %3 | %4").arg(o.titulo, o.texto, o.excecao, o.sql);
    return linhas.join(QLatin1Char('\n'));
}
