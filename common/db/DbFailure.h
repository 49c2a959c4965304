#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

// A failure met on the way to or from a database (a statement refused or not prepared, a value read that
// cannot be used), with the class name that the occurrence titles carry: "QSqlError" for what the database
// said. The routine that meets it throws it, or keeps it to report; its handler records it.
class DbFailure : public std::runtime_error {
public:
    // What the database said; `sql` is the statement, where the occurrence shows it.
    explicit DbFailure(const QString& mensagem, const QString& sql = QString());
    // A failure of another class (a value that cannot be converted, say).
    static DbFailure ofClass(const QString& classe, const QString& mensagem, const QString& sql = QString());

    static QString sqlClass() { return QStringLiteral("QSqlError"); }

    QString classe;
    QString mensagem;
    QString sql;
};

// The class name of a caught exception as the occurrence titles show it: a database failure's own class
// name, else the type's name as C++ spells it ("std::runtime_error"), on every compiler.
QString exceptionClassName(const std::exception& e);

// The text of a caught exception. The program builds its exception texts from UTF-8, and reads them back
// the same way everywhere (the local 8-bit code page of Windows would garble every accent).
QString exceptionText(const std::exception& e);
