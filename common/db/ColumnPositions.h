#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;

// Where named columns sit in a statement's rows, found once and then read by position. QSqlQuery::value(name)
// asks the driver for the whole record on every call, and the Firebird driver answers that with a catalogue
// query per scaled column (two round trips each): read by name, one row of the ERP sales summary cost more
// than the three ERP steps of its store and day together.
//
// One object per statement text: the positions found in the first row serve every later row and every later
// run of the same text, whether the statement is run again or prepared anew.
class ColumnPositions {
public:
    explicit ColumnPositions(QStringList names);

    // Finds the columns in the query's current row the first time; afterwards it costs nothing. False, with a
    // text naming what is missing, when the statement does not return one of the columns: read anyway, its
    // values would come back null and show as zero beside a real amount.
    bool locate(const QSqlQuery& q, QString* error);

    // The value of the i-th name in the query's current row, once locate() succeeded.
    QVariant value(const QSqlQuery& q, int i) const;

private:
    QStringList m_names;
    QList<int> m_positions;
    bool m_located = false;
};
