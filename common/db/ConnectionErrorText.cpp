/*
 * Turns the QSqlError of a failed connection into the Portuguese text an operator reads.
 * connectionFailureText asks connectionFailureAdvice for the explaining line; that one sorts the
 * error with classifyConnectionFailure and fills the matching sentence from the ConnectionTarget,
 * and withAdvice then puts the driver's text from DbConnection::errorText below it.
 * splitFirebirdDatabase stands apart from that path: it fills a target's server, port and database
 * from one Firebird name. An empty server and port 0 carry meaning in both halves, so they have to
 * keep the same sense in each.
 */
#include "db/ConnectionErrorText.h"

#include "db/DbConnection.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// A mark matches anywhere in the text, inside a longer word or number too, so a new one has to be
// distinctive enough not to turn up in unrelated errors.
bool containsAny(const QString& text, const QStringList& marks) {
    for (const QString& mark : marks)
        if (text.contains(mark, Qt::CaseInsensitive))
            return true;
    return false;
}

QString sideName(ConnectionTarget::Side side) {
    return side == ConnectionTarget::Side::PointOfSale ? QStringLiteral("banco de dados da frente de caixa (PDV)")
                                                       : QStringLiteral("banco de dados do ERP");
}

// The port shows only when one was set: "db1" with port 3051 gives "db1:3051", with port 0 just
// "db1".
QString serverName(const ConnectionTarget& t) {
    if (t.port > 0)
        return t.server + QLatin1Char(':') + QString::number(t.port);
    return t.server;
}

// The fallback keeps the korva commands in the advice complete when the settings' file is not
// known.
QString korvaName(const ConnectionTarget& t) {
    return t.korvaFile.isEmpty() ? QStringLiteral("KORVA.XML") : t.korvaFile;
}

QString quoted(const QString& value) {
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace

// The first match wins: whole native codes are compared before the text marks, and the groups of
// marks run from refused access to missing database. Moving a group changes the answer for texts
// that carry marks of two kinds.
ConnectionFailure classifyConnectionFailure(const QSqlError& error) {
    const QString code = error.nativeErrorCode().trimmed();
    // The native code is part of the searched text, so a mark such as 08001 is found whether the
    // driver reports it as the code or inside its message.
    const QString text =
        error.nativeErrorCode() + QLatin1Char(' ') + error.databaseText() + QLatin1Char(' ') + error.driverText();
    // MySQL/MariaDB: access denied (1044 to the database, 1045 for the user, 1698 without a password), cannot
    // reach the server (2002 socket, 2003 TCP, 2005 unknown host, 2013 lost while connecting), unknown
    // database (1049).
    if (code == QLatin1String("1044") || code == QLatin1String("1045") || code == QLatin1String("1698"))
        return ConnectionFailure::AccessDenied;
    if (code == QLatin1String("2002") || code == QLatin1String("2003") || code == QLatin1String("2005") ||
        code == QLatin1String("2013"))
        return ConnectionFailure::ServerUnreachable;
    if (code == QLatin1String("1049"))
        return ConnectionFailure::DatabaseMissing;
    // Firebird reports SQLCODE -902 for all of these; the kind is in the text. SQL Server (ODBC) and Oracle
    // put their own codes in the text too.
    // Firebird 3 with Srp answers a wrong password with "Error occurred during login".
    if (containsAny(text, {QStringLiteral("Your user name and password are not defined"),
                           QStringLiteral("Error occurred during login"), QStringLiteral("Access denied"),
                           QStringLiteral("Login failed"), QStringLiteral("ORA-01017"), QStringLiteral("ORA-01005"),
                           QStringLiteral("28000")}))
        return ConnectionFailure::AccessDenied;
    if (containsAny(text, {QStringLiteral("Database already opened with engine instance"),
                           QStringLiteral("lock manager"), QStringLiteral("Resource temporarily unavailable"),
                           QStringLiteral("used by another process"), QStringLiteral("database is locked")}))
        return ConnectionFailure::DatabaseLocked;
    if (containsAny(text, {QStringLiteral("Unable to complete network request"),
                           QStringLiteral("Failed to establish a connection"), QStringLiteral("Connection refused"),
                           QStringLiteral("Can't connect to"), QStringLiteral("Unknown MySQL server host"),
                           QStringLiteral("Unknown server host"), QStringLiteral("Adaptive Server is unavailable"),
                           QStringLiteral("Unable to connect to data source"), QStringLiteral("08001"),
                           QStringLiteral("ORA-12541"), QStringLiteral("ORA-12154"), QStringLiteral("ORA-12514"),
                           QStringLiteral("ORA-12170"), QStringLiteral("ORA-01034")}))
        return ConnectionFailure::ServerUnreachable;
    // These marks come last because they are the broadest: a text with both "Can't connect to" and
    // "No such file or directory" has already been returned as ServerUnreachable.
    if (containsAny(text, {QStringLiteral("No such file or directory"), QStringLiteral("is not a valid database"),
                           QStringLiteral("Unknown database"), QStringLiteral("Cannot open database"),
                           QStringLiteral("file is not a database")}))
        return ConnectionFailure::DatabaseMissing;
    return ConnectionFailure::Other;
}

QString connectionFailureAdvice(const ConnectionTarget& t, const QSqlError& error) {
    const QString banco = sideName(t.side);
    const QString korva = korvaName(t);
    // Where the database is: on a server, or a Firebird file opened directly on this computer.
    const QString onde = t.server.isEmpty() ? QStringLiteral("(arquivo aberto direto, sem servidor)")
                                            : QStringLiteral("no servidor ") + serverName(t);
    switch (classifyConnectionFailure(error)) {
    case ConnectionFailure::AccessDenied:
        // The multi-argument arg() replaces every marker in one pass, so a database or user name
        // that itself contains "%1" is shown as it is; %5 appears twice and takes the same file
        // name both times.
        return QStringLiteral("O %1 %2 %3 recusou o usuário %4: confira o usuário e a senha em %5 com o korva "
                              "(korva show %5; korva write para corrigir).")
            .arg(banco, quoted(t.database), onde, quoted(t.user), korva);
    case ConnectionFailure::ServerUnreachable:
        return QStringLiteral("O servidor %1 do %2 não respondeu: confira se o servidor de banco de dados está "
                              "ligado e se o endereço e a porta em %3 estão certos (korva show %3).")
            .arg(serverName(t), banco, korva);
    case ConnectionFailure::DatabaseMissing:
        return QStringLiteral("O %1 %2 não foi encontrado %3: confira o nome ou o caminho do banco em %4 com o "
                              "korva (korva show %4).")
            .arg(banco, quoted(t.database), onde, korva);
    case ConnectionFailure::DatabaseLocked:
        return QStringLiteral("O arquivo do %1 %2 está aberto por outro programa: feche esse programa, ou faça "
                              "todos os programas usarem o mesmo servidor Firebird (servidor em %3, com o korva).")
            .arg(banco, quoted(t.database), korva);
    // Leaves the switch for the general sentence below, which guesses no cause and lists
    // everything worth checking. With no default label, a compiler can warn when a new kind has no
    // case here.
    case ConnectionFailure::Other:
        break;
    }
    return QStringLiteral("Não foi possível conectar ao %1 %2 %3 com o usuário %4: confira se o servidor está "
                          "ligado e o servidor, o banco e o usuário em %5 com o korva (korva show %5).")
        .arg(banco, quoted(t.database), onde, quoted(t.user), korva);
}

// The advice is never empty, as each kind of failure yields a sentence, so the driver's text
// always starts on a second line.
QString connectionFailureText(const ConnectionTarget& target, const QSqlError& error) {
    return withAdvice(QString(), connectionFailureAdvice(target, error), DbConnection::errorText(error));
}

// Nothing is put between the caption and what follows, so the caption brings its own punctuation
// and space: "X: " with advice "Y" and driver text "Z" gives "X: Y", then "Z" on the next line;
// without advice it gives "X: Z".
QString withAdvice(const QString& caption, const QString& advice, const QString& driverText) {
    return advice.isEmpty() ? caption + driverText : caption + advice + QLatin1Char('\n') + driverText;
}

// The target must not be null. Its side, user and korvaFile are left as they were.
void splitFirebirdDatabase(const QString& name, ConnectionTarget* target) {
    // "host/port:path" or "host:path"; a one-letter host before the colon is a Windows drive.
    static const QRegularExpression remote(QStringLiteral("^([^:/\\\\]{2,}|[^:/\\\\]+/\\d+):(.+)$"));
    // "db1/3050:C:\data\shop.fdb" matches with host part "db1/3050" and keeps the drive's colon in
    // the path, since the host part cannot contain a colon. "C:\data\shop.fdb" does not match and
    // is taken whole as a local path.
    const QRegularExpressionMatch m = remote.match(name);
    // Server and port are reset too, so a target used before does not keep the server of an
    // earlier name. An empty name also ends here.
    if (!m.hasMatch()) {
        target->server.clear();
        target->port = 0;
        target->database = name;
        return;
    }
    const QString host = m.captured(1);
    const qsizetype slash = host.indexOf(QLatin1Char('/'));
    target->server = slash < 0 ? host : host.left(slash);
    // Without a slash the port is 0, the driver's default; digits too large for an int also give
    // 0, as toInt() returns that on failure.
    target->port = slash < 0 ? 0 : host.mid(slash + 1).toInt();
    // Set last: name may refer to this very field, and nothing reads it afterwards.
    target->database = m.captured(2);
}
