#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The one reading of named placeholders (":NAME") in a statement, for every module that binds, lists or
// rewrites them. Text inside quotes ('...' and "..."), line comments (-- ...) and block comments
// (/* ... */) holds no placeholder, so a time such as '10:30' in a literal is left alone. A name starts
// with a letter or an underscore; a colon after another colon or a letter, digit or underscore ("::",
// "A:B") starts none.
namespace SqlPlaceholders {

struct Occurrence {
    qsizetype position = 0; // of the colon
    QString name;           // with its colon, spelled as in the statement
};

// Every placeholder in order of appearance, repeats included (as the driver binds them).
QList<Occurrence> occurrences(const QString& sql);

// The names (with their colon) in order of first appearance, each once; with Qt::CaseInsensitive a
// second spelling of a name already listed is left out.
QStringList distinct(const QString& sql, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The statement with each placeholder turned into a positional "?"; names receives the name (with its
// colon) of each position.
QString toPositional(const QString& sql, QStringList* names);

// How many positional placeholders ("?") the statement holds outside quoted text and comments.
int positionalCount(const QString& sql);

} // namespace SqlPlaceholders
