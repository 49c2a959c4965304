#pragma once

#include <QList>
#include <QStringList>

// Statements shared by the steps that write receivables (FinancialPosting, Customers).
namespace FluxoStatements {

// A column of a TAB_FLUXO insert: its value is the parameter of the same name unless the column takes a
// literal.
struct Coluna {
    const char* nome;
    const char* literal = nullptr;
};

// "INSERT INTO TAB_FLUXO", the columns one a line in parentheses, "VALUES (" and one value a line: the
// literal, or a colon and the column's name.
QStringList insert(const QList<Coluna>& colunas);

// The ERP's row of a bank number (QryBuscaBanco).
QStringList QryBuscaBanco();

} // namespace FluxoStatements
