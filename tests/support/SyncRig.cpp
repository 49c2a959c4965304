/*
 * Builds the databases and configuration a sync test needs, then drives the integrator in one of
 * two ways: in this process, through data modules and a context, or as a separate program that
 * reads the same KORVA.XML. The point of sale comes first, because its database name goes into the
 * configuration written with the ERP, and connecting comes last. Setup steps return false and
 * leave the reason in the caller's error string.
 */
#include "SyncRig.h"

#include "config/KorvaField.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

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
    // An empty name is the failure signal here; the later steps take an empty posDb to mean a rig
    // with the ERP alone.
    posDb = TestSupport::freshPosDatabase(error);
    return !posDb.isEmpty();
}

bool SyncRig::novoErp(QString* error, const QMap<int, QString>& extra) {
    return preparaErp(error, extra) && conecta(error);
}

bool SyncRig::preparaErp(QString* error, const QMap<int, QString>& extra) {
    // Closes the connections to the previous ERP before erpFile and korvaFolder move on to the new
    // one.
    fecha();
    if (!dir.isValid()) {
        *error = QStringLiteral("no temporary folder: ") + dir.errorString();
        return false;
    }
    erpFile = TestSupport::freshErpDatabase(error);
    if (erpFile.isEmpty())
        return false;
    QMap<int, QString> values = TestSupport::korvaValues(erpFile, posDb);
    // Without a point of sale its five fields are left out of the configuration, and conecta skips
    // that connection by the same test.
    if (posDb.isEmpty())
        for (const int campo : {KorvaField::PosServer, KorvaField::PosDatabase, KorvaField::PosUser,
                                KorvaField::PosPassword, KorvaField::PosPort})
            values.remove(campo);
    // Applied last, so a caller's value wins over the default and can even put back a field
    // removed above.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        values.insert(it.key(), it.value());
    // Each call writes to a folder of its own, korva1, then korva2, so a settings file left by an
    // earlier ERP is not picked up.
    korvaFolder = dir.filePath(QStringLiteral("korva%1").arg(++m_folders));
    if (!QDir().mkpath(korvaFolder)) {
        *error = QStringLiteral("cannot create ") + korvaFolder;
        return false;
    }
    return TestSupport::writeKorva(korvaFolder, values, error);
}

bool SyncRig::conecta(QString* error) {
    fecha();
    const bool comFrente = !posDb.isEmpty();
    gst = std::make_unique<TDMTabGST>();
    // Created even when there is no point of sale to connect to, since the context takes both
    // modules.
    frente = std::make_unique<TDMTabFRENTE>();
    gst->configFolder = frente->configFolder = korvaFolder;
    if (!gst->ConectaBD(0)) {
        *error = gst->vErro;
        return false;
    }
    if (comFrente && !frente->ConectaBD()) {
        *error = frente->vErroFrente;
        return false;
    }
    ctx = std::make_unique<SyncContext>(gst.get(), frente.get(), &view);
    return true;
}

bool SyncRig::preencheErp(const QStringList& statements, QString* error) const {
    const QString nome = QStringLiteral("sync_rig_fill");
    bool ok = false;
    {
        // The inner block destroys the query and the handle before removeDatabase, which needs the
        // connection to be out of use.
        QSqlDatabase db = TestSupport::openFirebird(nome, erpFile, false, error);
        if (db.isOpen()) {
            QSqlQuery q(db);
            ok = true;
            for (const QString& sql : statements) {
                // Stops at the first refused statement, whose text goes before the database's
                // reason; an empty list succeeds if the file opens.
                if (!q.exec(sql)) {
                    *error = sql + QStringLiteral(": ") + q.lastError().text();
                    ok = false;
                    break;
                }
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(nome);
    return ok;
}

namespace {
// Runs a program of the build (salesgen, TAV_VARNO_SYNC) with a temporary folder of its own: the
// integrator's single-instance lock lives there, and other copies of it may be running on this machine.
// Returns the exit code, -1 when it did not end normally within five minutes.
int executa(const QString& programa, const QStringList& args, const QString& tmpDir, QString* saida) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmpDir);
    env.insert(QStringLiteral("VARNO_LOCK_DIR"), tmpDir);
    p.setProcessEnvironment(env);
    p.start(TestSupport::binDir() + QLatin1Char('/') + programa, args);
    // Also false when the program could not be started, so that case returns -1 too.
    const bool terminou = p.waitForFinished(300000);
    if (!terminou) {
        p.kill();
        // Waits for the killed process to end, so that what it had printed can still be read
        // below.
        p.waitForFinished();
    }
    *saida = QString::fromUtf8(p.readAll());
    return terminou && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
} // namespace

bool SyncRig::geraVendas(const QStringList& opcoes, QString* error) const {
    QString saida;
    if (executa(QStringLiteral("salesgen"),
                QStringList{QStringLiteral("--korva"), korvaFolder + QStringLiteral("/KORVA.XML")} + opcoes, dir.path(),
                &saida) == 0)
        return true;
    *error = QStringLiteral("salesgen failed: ") + saida;
    return false;
}

int SyncRig::integra(QString* saida) const {
    return executa(QStringLiteral("TAV_VARNO_SYNC"),
                   {QStringLiteral("--headless"), QStringLiteral("--until-idle"), QStringLiteral("--interval"),
                    QStringLiteral("1"), QStringLiteral("--config"), korvaFolder, QStringLiteral("--settings"),
                    korvaFolder + QStringLiteral("/TAV_VARNO_SYNC.ini")},
                   dir.path(), saida);
}

void SyncRig::fecha() {
    // The context goes first because it was given raw pointers to the two modules.
    ctx.reset();
    frente.reset();
    gst.reset();
}

namespace {
QList<SyncRig::Ocorrencia> leOcorrencias(QSqlQuery q, bool* ok) {
    QList<SyncRig::Ocorrencia> list;
    const bool lido = q.exec(QStringLiteral("SELECT NUM_TIPO, COD_LOJA, NUM_PDV, NUM_CUPOM_FISCAL, DTA_CUPOM, "
                                            "DES_TITULO, DES_TEXTO, DES_EXCECAO, DES_SQL, DTA_OCORRENCIA "
                                            "FROM TAB_OCORRENCIA_ONLINE ORDER BY NUM_OCORRENCIA"));
    if (!lido)
        qWarning("%s", qPrintable(q.lastError().text()));
    if (ok)
        *ok = lido;
    // The columns are read by position, so the SELECT must keep the field order of Ocorrencia.
    // After a failed exec there is no row to step to and the list stays empty; only ok tells that
    // from an empty table.
    while (q.next())
        list << SyncRig::Ocorrencia{q.value(0).toInt(),      q.value(1).toInt(),    q.value(2).toInt(),
                                    q.value(3).toLongLong(), q.value(4).toDate(),   q.value(5).toString(),
                                    q.value(6).toString(),   q.value(7).toString(), q.value(8).toString(),
                                    q.value(9).toDateTime()};
    return list;
}
} // namespace

QList<SyncRig::Ocorrencia> SyncRig::ocorrenciasDe(DbConnection& erp, bool* ok) {
    return leOcorrencias(erp.newQuery(), ok);
}

QList<SyncRig::Ocorrencia> SyncRig::ocorrenciasDe(const QSqlDatabase& erp, bool* ok) {
    return leOcorrencias(QSqlQuery(erp), ok);
}

int SyncRig::contaOcorrenciasDe(DbConnection& erp, const std::function<bool(const Ocorrencia&)>& cond) {
    bool ok = false;
    const QList<Ocorrencia> list = ocorrenciasDe(erp, &ok);
    // -1 keeps an unreadable table apart from a count of 0; with no condition every row counts.
    if (!ok)
        return -1;
    return cond ? int(std::count_if(list.cbegin(), list.cend(), cond)) : int(list.size());
}

int SyncRig::ocorrenciasCom(const QString& titulo) {
    return contaOcorrencias([&titulo](const Ocorrencia& o) { return o.titulo == titulo; });
}

QString SyncRig::resumoOcorrencias() {
    QStringList linhas;
    for (const Ocorrencia& o : ocorrencias())
        linhas << QStringLiteral("%1 | %2 | %3 | %4").arg(o.titulo, o.texto, o.excecao, o.sql);
    return linhas.join(QLatin1Char('\n'));
}
