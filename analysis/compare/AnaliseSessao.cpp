/*
 * Opens the two point-of-sale connections and the ERP connection of the analysis program, and
 * supplies the ERP statement texts whose form depends on the engine.
 * AnaliseSessao::PR_ConectaBancos turns the text fields of KorvaAnalise into numbers, passes the
 * MySQL port to TDMFrente and then calls the two FN_Conecta methods, which choose a Qt driver, set
 * the parameters and open. Failures travel upwards as message texts, and an empty text means
 * success. PR_MontaQuerys fills the catalogue of the point-of-sale side from the same engine
 * number.
 */
#include "compare/AnaliseSessao.h"

#include "config/KorvaConfig.h"
#include "db/ConnectionErrorText.h"
#include "db/Engine.h"

namespace {

QString textoFrente(const QString& erro) {
    return QStringLiteral("Erro Conexão Banco Frente : ") + erro;
}

QString textoGestao(const QString& erro) {
    return QStringLiteral("Erro Conexão Banco Gestão : ") + erro;
}

// Used when the configured engine number has no Qt driver at all; driverAusente covers the other
// case, a known driver whose plug-in cannot be loaded.
QString semDriver(const QString& conexao) {
    return QStringLiteral("Nenhum driver de banco de dados definido para a conexão %1.").arg(conexao);
}

QString driverAusente(const QString& driver) {
    return driver == QLatin1String("QOCI")
               ? QStringLiteral("O driver de acesso ao Oracle (QOCI) não está instalado neste computador.")
               : QStringLiteral("O driver de banco de dados %1 não está instalado neste computador.").arg(driver);
}

// A Firebird server name of "localhost" or none means the file itself, opened by the embedded engine.
QString bancoFirebird(const QString& servidor, const QString& banco) {
    const QString s = servidor.trimmed();
    if (s.isEmpty() || s.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return banco;
    // Server "srv01" and file "/dados/erp.fdb" become "srv01:/dados/erp.fdb", the form in which
    // Firebird takes a remote database.
    return s + QLatin1Char(':') + banco;
}

// The texts of a connection that did not open: what failed and what to do, then the driver's text.
QString falhaAoAbrir(const DbConnection& conexao, ConnectionTarget::Side lado, const QString& servidor, int porta,
                     const QString& banco, const QString& usuario) {
    // The target carries what the user configured, so that the message can name it; it has to be
    // built while the connection still holds the error of the failed open.
    ConnectionTarget alvo{lado, servidor, porta, banco, usuario, QString()};
    // The configured port is applied to MySQL connections alone, so for the other drivers it is
    // cleared rather than reported as if it had been used.
    if (conexao.driverName() != QLatin1String("QMYSQL"))
        alvo.port = 0;
    // The joined Firebird name is rebuilt exactly as it was given to the driver and then split
    // into the target, so the message follows what was really opened, including the local case
    // without a server.
    if (conexao.driverName() == QLatin1String("QIBASE"))
        splitFirebirdDatabase(bancoFirebird(servidor, banco), &alvo);
    return connectionFailureText(alvo, conexao.database().lastError());
}

// Quotes a value for an ODBC connection string: inside braces a semicolon no longer ends the
// value, and a closing brace is written twice. For example a}b;c becomes {a}}b;c}.
QString odbcEntreChaves(QString valor) {
    valor.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + valor + QLatin1Char('}');
}

// Sets the connection's parameters for the point-of-sale engine; false with *erro when it cannot be used.
bool preparaConexaoFrente(DbConnection& conexao, const QString& driver, int engine, const QString& banco,
                          const QString& usuario, const QString& senha, const QString& servidor, int porta,
                          QString* erro) {
    // Without a driver the connection is closed first and then taken out of Qt's registry.
    // FN_ConectaBDFrente later finds the name missing and reports it, which is why this case
    // counts as prepared.
    if (driver.isEmpty()) {
        conexao.close();
        if (QSqlDatabase::contains(conexao.connectionName()))
            QSqlDatabase::removeDatabase(conexao.connectionName());
        return true; // opening it reports the missing driver
    }
    if (!conexao.setDriver(driver)) {
        *erro = driverAusente(driver);
        return false;
    }
    // QSqlDatabase is a handle, and its copies refer to the same connection, so what is set on
    // this local variable applies to the connection that is opened later. The parameters must be
    // set before the open to have effect.
    QSqlDatabase db = conexao.database();
    if (driver == QLatin1String("QMYSQL")) {
        db.setHostName(servidor);
        db.setDatabaseName(banco);
        db.setUserName(usuario);
        db.setPassword(senha);
        // Zero leaves the port unset, and the driver then uses its own default.
        if (porta > 0)
            db.setPort(porta);
    } else if (driver == QLatin1String("QIBASE")) {
        db.setDatabaseName(bancoFirebird(servidor, banco));
        db.setUserName(usuario);
        db.setPassword(senha);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    } else if (driver == QLatin1String("QODBC")) {
        // QODBC accepts a whole connection string in place of a database name, so server, user and
        // password travel inside it. The four values go through one arg call, which replaces the
        // markers in a single pass; chained calls would also replace a "%2" that happens to be
        // part of a password.
        db.setDatabaseName(
            QStringLiteral("DRIVER={FreeTDS};SERVER=%1;DATABASE=%2;UID=%3;PWD=%4;TDS_Version=7.4;ClientCharset=UTF-8")
                .arg(odbcEntreChaves(servidor), odbcEntreChaves(banco), odbcEntreChaves(usuario),
                     odbcEntreChaves(senha)));
        // Gives up on a server that does not answer the login after 30 seconds.
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=30"));
    } else {
        db.setDatabaseName(banco);
        db.setHostName(servidor);
        db.setUserName(usuario);
        db.setPassword(senha);
    }
    Q_UNUSED(engine);
    return true;
}

// Maps the engine number of the configuration to the Qt driver name; an unknown number gives an
// empty text, which the callers treat as "no driver".
QString driverFrente(int engine) {
    switch (engine) {
    case 0:
        return QStringLiteral("QMYSQL");
    case 1:
        return QStringLiteral("QIBASE");
    case 2:
        return QStringLiteral("QODBC");
    case 3:
        return QStringLiteral("QOCI");
    default:
        return {};
    }
}

// Strict conversion: surrounding blanks are accepted, but an empty text or "3x" fails. On failure
// *valor becomes 0 and the message quotes the text as it was configured.
bool paraInteiro(const QString& texto, int* valor, QString* erro) {
    bool ok = false;
    *valor = texto.trimmed().toInt(&ok);
    if (!ok)
        *erro = QStringLiteral("'%1' não é um valor inteiro válido").arg(texto);
    return ok;
}

} // namespace

// The prefix makes the Qt connection names, for example "quentara_ConexaoFrente", so sessions with
// different prefixes do not share a name.
TDMFrente::TDMFrente(const QString& prefixoConexao)
    : m_frente(prefixoConexao + QStringLiteral("_ConexaoFrente")),
      m_frente2(prefixoConexao + QStringLiteral("_ConexaoFrente2")) {}

TDMFrente::~TDMFrente() = default;

QString TDMFrente::FN_ConectaBDFrente(int engine, const QString& banco, const QString& usuario, const QString& senha,
                                      const QString& servidor, const QString& banco2, const QString& servidor2,
                                      const QString& usuario2, const QString& senha2) {
    m_frente.close();
    m_frente2.close();
    // An unknown engine leaves the first connection on its design-time MySQL driver and the second without one.
    const QString driver = driverFrente(engine);
    QString erro;
    // Both connections are prepared before either is opened, so a driver that is not installed is
    // reported without waiting for a server.
    if (!preparaConexaoFrente(m_frente, driver.isEmpty() ? QStringLiteral("QMYSQL") : driver, engine, banco, usuario,
                              senha, servidor, portaMySql, &erro) ||
        !preparaConexaoFrente(m_frente2, driver, engine, banco2, usuario2, senha2, servidor2, portaMySql, &erro))
        return textoFrente(erro);
    const auto pdv = ConnectionTarget::Side::PointOfSale;
    if (!m_frente.open(&erro))
        return textoFrente(falhaAoAbrir(m_frente, pdv, servidor, portaMySql, banco, usuario));
    // Reached with an unknown engine, for example 7: the first connection was opened through
    // MySQL, the second has no driver, and the call still ends in an error. Testing the name comes
    // before the open because preparaConexaoFrente removed it from the registry.
    if (!QSqlDatabase::contains(m_frente2.connectionName()))
        return textoFrente(semDriver(QStringLiteral("ConexaoFrente2")));
    // A failure here leaves the first connection open; the next call closes both before it starts
    // again.
    if (!m_frente2.open(&erro))
        return textoFrente(falhaAoAbrir(m_frente2, pdv, servidor2, portaMySql, banco2, usuario2));
    return {};
}

QSqlDatabase TDMFrente::ConexaoFrente() const {
    return m_frente.database();
}

QSqlDatabase TDMFrente::ConexaoFrente2() const {
    return m_frente2.database();
}

TDMGestao::TDMGestao(const QString& prefixoConexao) : m_gestao(prefixoConexao + QStringLiteral("_ConexaoGestao")) {}

TDMGestao::~TDMGestao() = default;

QString TDMGestao::FN_ConectaBDGestao(int engineErp, const QString& banco, const QString& servidor,
                                      const QString& usuario, const QString& senha) {
    m_gestao.close();
    // Recorded before the driver is chosen, so the member holds the requested engine even when the
    // connection fails.
    engine = engineErp;
    QString driver;
    if (engineErp == Engine::FirebirdA)
        driver = QStringLiteral("QIBASE");
    else if (engineErp == Engine::Oracle)
        driver = QStringLiteral("QOCI");
    // An engine that is neither Firebird nor Oracle ends here. The old registration is removed as
    // well, so nobody goes on using the connection of an earlier call under this name.
    if (driver.isEmpty()) {
        if (QSqlDatabase::contains(m_gestao.connectionName()))
            QSqlDatabase::removeDatabase(m_gestao.connectionName());
        return textoGestao(semDriver(QStringLiteral("ConexaoGestao")));
    }
    if (!m_gestao.setDriver(driver))
        return textoGestao(driverAusente(driver));
    QSqlDatabase db = m_gestao.database();
    // Firebird takes the server as part of the database name, whereas for Oracle the host is set
    // separately.
    if (engineErp == Engine::FirebirdA) {
        db.setDatabaseName(bancoFirebird(servidor, banco));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    } else {
        db.setDatabaseName(banco);
        db.setHostName(servidor);
    }
    db.setUserName(usuario);
    db.setPassword(senha);
    QString erro;
    if (!m_gestao.open(&erro))
        return textoGestao(falhaAoAbrir(m_gestao, ConnectionTarget::Side::Erp, servidor, 0, banco, usuario));
    return {};
}

QSqlDatabase TDMGestao::ConexaoGestao() const {
    return m_gestao.database();
}

QStringList TDMGestao::qrLojaTavarixLinhas() {
    return {QStringLiteral("SELECT COD_LOJA,"), QStringLiteral("NUM_CGC"), QStringLiteral("FROM TAB_LOJA")};
}

// The blocks choose how the procedure is read: Oracle gets "FROM TABLE(STP_RESUMO_VENDAS", the
// parameters and a closing parenthesis, Firebird gets "FROM STP_RESUMO_VENDAS" and the parameters.
// The text must pass through resolveBlocos before it is prepared, since the marker lines are not
// SQL.
QStringList TDMGestao::qrStpResumoVendaLinhas() {
    return {QStringLiteral("SELECT OUT_LOJA AS LOJA"),
            QStringLiteral(", OUT_DATA AS DATA"),
            QStringLiteral(", OUT_PDV  as PDV"),
            QStringLiteral(", OUT_TOTAL_MR"),
            QStringLiteral(", OUT_TOTAL_ITENS"),
            QStringLiteral(", OUT_TOTAL_FINANCEIRO"),
            QStringLiteral("{IF Ora}"),
            QStringLiteral("FROM TABLE(STP_RESUMO_VENDAS"),
            QStringLiteral("{FI}"),
            QStringLiteral("{IF FB}"),
            QStringLiteral("FROM STP_RESUMO_VENDAS"),
            QStringLiteral("{FI}"),
            QStringLiteral("(:pLOJA, :pDATA)"),
            QStringLiteral("{IF Ora}"),
            QStringLiteral(")"),
            QStringLiteral("{FI}")};
}

// Keeps the lines outside blocks and those of the block that matches the engine, and drops the
// marker lines. Blocks do not nest: a new {IF ...} replaces the current condition and {FI} always
// returns to keeping lines. With another engine number the ORA and FB blocks both disappear.
QString TDMGestao::resolveBlocos(const QStringList& linhas, int engineErp) {
    const QString driver = engineErp == Engine::Oracle      ? QStringLiteral("ORA")
                           : engineErp == Engine::FirebirdA ? QStringLiteral("FB")
                                                            : QString();
    QStringList saida;
    bool usa = true;
    for (const QString& linha : linhas) {
        const QString t = linha.trimmed();
        if (t.startsWith(QLatin1String("{IF "), Qt::CaseInsensitive) && t.endsWith(QLatin1Char('}'))) {
            // For "{IF Ora}", eight characters long, mid(4, 3) gives "Ora", which is compared in
            // upper case with "ORA".
            usa = t.mid(4, t.size() - 5).trimmed().toUpper() == driver;
            continue;
        }
        if (t.compare(QLatin1String("{FI}"), Qt::CaseInsensitive) == 0) {
            usa = true;
            continue;
        }
        if (usa)
            saida << linha;
    }
    return saida.join(QLatin1Char('\n'));
}

// Oracle runs the procedure inside an anonymous block; every other engine number gets the Firebird
// form. The parameter names are the same in both, so the binding code need not know the engine.
QString TDMGestao::chamadaStpRelTesVda(int engineErp) {
    if (engineErp == Engine::Oracle)
        return QStringLiteral("BEGIN STP_REL_TES_VDA(:PAR_COD_LOJA, :PAR_DTA_MOV, :PAR_COD_CAIXA); END;");
    return QStringLiteral("EXECUTE PROCEDURE STP_REL_TES_VDA(:PAR_COD_LOJA, :PAR_DTA_MOV, :PAR_COD_CAIXA)");
}

AnaliseSessao::AnaliseSessao(const QString& prefixoConexao) : frente(prefixoConexao), gestao(prefixoConexao) {}

QString AnaliseSessao::PR_ConectaBancos(const KorvaAnalise& korva) {
    QString resultado, erro;
    // An unreadable point-of-sale engine or port ends the call before any connection is tried.
    if (!paraInteiro(korva.frenteEngine, &BDFrente, &erro))
        return resultado + QStringLiteral(" Erro : ") + erro;
    int porta = 0;
    if (!korva.frentePorta.trimmed().isEmpty() && !paraInteiro(korva.frentePorta, &porta, &erro))
        return resultado + QStringLiteral(" Erro : ") + erro;
    // Must be set before FN_ConectaBDFrente, which reads the port from this member and not from a
    // parameter.
    frente.portaMySql = porta;
    resultado += frente.FN_ConectaBDFrente(BDFrente, korva.frenteBanco, korva.frenteUsuario, korva.frenteSenha,
                                           korva.frenteServidor, korva.frente2Banco, korva.frente2Servidor,
                                           korva.frente2Usuario, korva.frente2Senha);
    int engineErp = 0;
    // Checked after the point-of-sale attempt, so a bad ERP engine number is appended to whatever
    // message that attempt left.
    if (!paraInteiro(korva.erpEngine, &engineErp, &erro))
        return resultado + QStringLiteral(" Erro : ") + erro;
    const QString erroGestao =
        gestao.FN_ConectaBDGestao(engineErp, korva.erpBanco, korva.erpServidor, korva.erpUsuario, korva.erpSenha);
    // Each message spans lines of its own now (what failed, what to do, the driver's text): the second starts
    // on a new line.
    if (!resultado.isEmpty() && !erroGestao.isEmpty())
        resultado += QLatin1Char('\n');
    resultado += erroGestao;
    return resultado;
}

// Reads the engine from the configuration again instead of relying on BDFrente, so the result does
// not depend on what an earlier PR_ConectaBancos stored.
QString AnaliseSessao::PR_MontaQuerys(const KorvaAnalise& korva) {
    int engine = 0;
    QString erro;
    if (!paraInteiro(korva.frenteEngine, &engine, &erro))
        return QStringLiteral(" Erro : ") + erro;
    return frente.catalogo.FN_MontaQuerysFrente(engine);
}
