#include "data/TDMTabGST.h"

#include "config/InstallDir.h"
#include "config/KorvaConfig.h"
#include "config/KorvaField.h"
#include "data/KorvaLoader.h"
#include "db/Engine.h"

#include <QDir>
#include <QLocale>

TDMTabGST::TDMTabGST() : configFolder(InstallDir::getinstalldir()) {}

QString TDMTabGST::obsoleteDriverMessage() {
    return QStringLiteral("Parâmetro LIBNAME_GST refere-se a dbexpint.dll que está em desuso a partir desta "
                          "versão.\nFavor, contactar o administrador do sistema.");
}

// Firebird takes "server:path" for a remote database; for the exact text "localhost" the path goes
// alone, without a host.
QString TDMTabGST::firebirdDatabaseString(const QString& server, const QString& database) {
    if (server == QLatin1String("localhost"))
        return database;
    return server + QLatin1Char(':') + database;
}

// Braces let an ODBC value contain a semicolon without ending the attribute. A closing brace
// inside it is doubled, so a}b becomes {a}}b}.
static QString odbcQuoted(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

// The four values go into one arg call, which replaces all places in a single pass; a "%2" inside
// a password is therefore not taken for a placeholder.
QString TDMTabGST::sqlServerConnectString(const QString& server, const QString& database, const QString& user,
                                          const QString& password) {
    return QStringLiteral("DRIVER={FreeTDS};SERVER=%1;DATABASE=%2;UID=%3;PWD=%4;TDS_Version=7.4;ClientCharset=UTF-8")
        .arg(odbcQuoted(server), odbcQuoted(database), odbcQuoted(user), odbcQuoted(password));
}

bool TDMTabGST::ConectaBD(quint16 Tipo) {
    Q_UNUSED(Tipo);
    vErro.clear();
    vOrientacao.clear();
    vParada.clear();

    KorvaConfig cfg;
    if (!loadKorvaForConnection(cfg, configFolder, StartupStop::Box::Alerta, &vParada)) {
        vErro = vParada.message;
        return false;
    }

    StatusCli = KorvaConvert::StrToIntDef(cfg.decoded(KorvaField::StatusCli), 1);
    CodStPdv = KorvaConvert::StrToIntDef(cfg.decoded(KorvaField::CodStPdv), 1);
    CrPadrao = KorvaConvert::StrToFloatDef(cfg.decoded(KorvaField::CrPadrao), 300, QLocale());

    const QString server = cfg.decoded(KorvaField::ErpServer);
    servidorErp = server;
    BD = quint16(KorvaConvert::StrToIntDef(cfg.decoded(KorvaField::ErpEngine), 0));
    SQLConnGST.close();

    // The driver library of the old dbExpress InterBase driver is no longer supported.
    const QString driverLib = cfg.decoded(KorvaField::ErpDriverLib);
    if (driverLib.toLower().contains(QLatin1String("dbexpint.dll"))) {
        vParada.set(StartupStop::Box::Alerta, obsoleteDriverMessage());
        vErro = vParada.message;
        cfg.close();
        return false;
    }

    const bool configured = configure(server, cfg.decoded(KorvaField::ErpDatabase), cfg.decoded(KorvaField::ErpUser),
                                      cfg.decoded(KorvaField::ErpPassword), cfg.decoded(KorvaField::ErpAdminUser),
                                      cfg.decoded(KorvaField::ErpAdminPassword));
    cfg.close();
    if (!configured)
        return false;

    if (!SQLConnGST.open(&vErro)) {
        m_alvo.korvaFile = QDir(configFolder).filePath(QStringLiteral("KORVA.XML"));
        vOrientacao = connectionFailureAdvice(m_alvo, SQLConnGST.database().lastError());
        return false;
    }

    // Without the session's user the ERP's own triggers lose the integrator's name, nothing more: the
    // connection stays open and the reason stays in vErro.
    if (BD == Engine::Oracle)
        marcaUsuarioOnline();
    return SQLConnGST.isOpen();
}

// Runs a PL/SQL block on the open session, so it fits Oracle only and has to follow open.
bool TDMTabGST::marcaUsuarioOnline() {
    QSqlQuery q = SQLConnGST.newQuery();
    if (SQLConnGST.prepare(q, QStringList{QStringLiteral("begin"),
                                          QStringLiteral(" SET_USUARIO.set_value_in_context('ONLINE'); "),
                                          QStringLiteral("end;")}) &&
        SQLConnGST.execWrite(q))
        return true;
    vErro = DbConnection::errorText(q.lastError());
    return false;
}

bool TDMTabGST::configure(const QString& server, const QString& database, const QString& user, const QString& password,
                          const QString& adminUser, const QString& adminPassword) {
    QString driver;
    if (Engine::isFirebird(BD))
        driver = QStringLiteral("QIBASE");
    else if (BD == Engine::SqlServer)
        driver = QStringLiteral("QODBC");
    else if (BD == Engine::Oracle)
        driver = QStringLiteral("QOCI");
    else {
        vErro = QStringLiteral("Tipo de banco de dados do ERP não suportado (BD = %1).").arg(BD);
        return false;
    }
    if (!SQLConnGST.setDriver(driver)) {
        vErro = BD == Engine::Oracle
                    ? QStringLiteral("O driver de acesso ao Oracle (QOCI) não está instalado neste computador.")
                    : QStringLiteral("O driver de banco de dados %1 não está instalado neste computador.").arg(driver);
        return false;
    }

    QSqlDatabase db = SQLConnGST.database();
    m_alvo = ConnectionTarget{ConnectionTarget::Side::Erp, server, 0, database, user, QString()};
    if (Engine::isFirebird(BD)) {
        db.setDatabaseName(firebirdDatabaseString(server, database));
        splitFirebirdDatabase(db.databaseName(), &m_alvo);
        db.setUserName(user);
        db.setPassword(password);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    } else if (BD == Engine::SqlServer) {
        db.setDatabaseName(sqlServerConnectString(server, database, user, password));
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=30"));
    } else {
        m_alvo.user = adminUser;
        db.setDatabaseName(database);
        db.setUserName(adminUser);
        db.setPassword(adminPassword);
    }
    return true;
}
