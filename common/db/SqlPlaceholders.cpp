#include "db/SqlPlaceholders.h"

namespace SqlPlaceholders {

namespace {

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Where the text that starts at i and holds no placeholder (quoted text or comment) ends, or i when none
// starts there.
qsizetype skipInert(const QString& sql, qsizetype i) {
    const QChar c = sql.at(i);
    const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        // A doubled quote inside closes and reopens: the scan goes on from the second one.
        const qsizetype fim = sql.indexOf(c, i + 1);
        return fim < 0 ? sql.size() : fim + 1;
    }
    if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
        const qsizetype fim = sql.indexOf(QLatin1Char('\n'), i);
        return fim < 0 ? sql.size() : fim;
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        const qsizetype fim = sql.indexOf(QLatin1String("*/"), i + 2);
        return fim < 0 ? sql.size() : fim + 2;
    }
    return i;
}

// The length of the placeholder whose colon is at i, or 0 when the colon starts none.
qsizetype placeholderAt(const QString& sql, qsizetype i) {
    if (sql.at(i) != QLatin1Char(':') || i + 1 >= sql.size())
        return 0;
    if (i > 0 && (sql.at(i - 1) == QLatin1Char(':') || isNameChar(sql.at(i - 1))))
        return 0;
    const QChar first = sql.at(i + 1);
    if (!first.isLetter() && first != QLatin1Char('_'))
        return 0;
    qsizetype j = i + 2;
    while (j < sql.size() && isNameChar(sql.at(j)))
        ++j;
    return j - i;
}

} // namespace

QList<Occurrence> occurrences(const QString& sql) {
    QList<Occurrence> found;
    for (qsizetype i = 0; i < sql.size();) {
        const qsizetype after = skipInert(sql, i);
        if (after != i) {
            i = after;
            continue;
        }
        const qsizetype length = placeholderAt(sql, i);
        if (length > 0) {
            found.append({i, sql.mid(i, length)});
            i += length;
        } else {
            ++i;
        }
    }
    return found;
}

QStringList distinct(const QString& sql, Qt::CaseSensitivity cs) {
    QStringList names;
    for (const Occurrence& o : occurrences(sql))
        if (!names.contains(o.name, cs))
            names << o.name;
    return names;
}

QString toPositional(const QString& sql, QStringList* names) {
    names->clear();
    QString out;
    out.reserve(sql.size());
    qsizetype from = 0;
    for (const Occurrence& o : occurrences(sql)) {
        out += QStringView(sql).mid(from, o.position - from);
        out += QLatin1Char('?');
        *names << o.name;
        from = o.position + o.name.size();
    }
    out += QStringView(sql).mid(from);
    return out;
}

int positionalCount(const QString& sql) {
    int count = 0;
    for (qsizetype i = 0; i < sql.size();) {
        const qsizetype after = skipInert(sql, i);
        if (after != i) {
            i = after;
            continue;
        }
        if (sql.at(i) == QLatin1Char('?'))
            ++count;
        ++i;
    }
    return count;
}

} // namespace SqlPlaceholders
