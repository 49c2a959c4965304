/*
 * Resolves a list of column names to positions on the first successful locate(), after which
 * value() reads by number, in the order of the names.
 */
#include "db/ColumnPositions.h"

#include <QSqlQuery>
#include <QSqlRecord>

ColumnPositions::ColumnPositions(QStringList names) : m_names(std::move(names)) {}

bool ColumnPositions::locate(const QSqlQuery& q, QString* error) {
    if (m_located)
        return true;
    const QSqlRecord record = q.record();
    QList<int> positions;
    QStringList missing;
    for (const QString& name : std::as_const(m_names)) {
        const int position = record.indexOf(name);
        // The loop goes on after a miss so that the error lists every absent column.
        if (position < 0)
            missing << name;
        positions << position;
    }
    if (!missing.isEmpty()) {
        *error = QStringLiteral("A consulta não retorna a(s) coluna(s) %1.").arg(missing.join(QStringLiteral(", ")));
        return false;
    }
    // Stored only when all names were found, so a failed call can be repeated.
    m_positions = positions;
    m_located = true;
    return true;
}

QVariant ColumnPositions::value(const QSqlQuery& q, int i) const {
    const int position = m_positions.value(i, -1);
    return position < 0 ? QVariant() : q.value(position);
}
