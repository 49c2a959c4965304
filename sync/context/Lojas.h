#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class SyncContext;

// A store of the point of sale's list (CliVerifCGC) with the ERP code found by its CNPJ (xProcs::cnpjForComparison).
struct LojaAtiva {
    int codLojaFrente = 0;
    QString numCgc;
    QString desLoja;
    QString desFantasia;
    int codLojaErp = 0; // 0 when no ERP store has the CNPJ

    // "   7 - LOJA CENTRO": the store number right-aligned in 4 characters, " - ", the company name.
    QString descricao() const;
};

// An active ERP store (CliLoja). The list is never moved: its first row is "the first active store".
struct LojaErp {
    int codLoja = 0;
    QString desLoja;
    QString numCgc;
    int codCidade = 0;
    QString desSigla;
    int tipoLoja = 0;
    QString truncaValDebIcms;

    QString descricao() const; // code right-aligned in 4 characters + "  -  " + DES_LOJA
};

namespace Lojas {
// The point of sale's store list statement (ZQryVerifCGC).
QStringList ZQryVerifCGC();
// Opens CliLoja (ERP) into ctx. false + error text on failure.
bool abreCliLoja(SyncContext& ctx, QString* erro);
// Opens CliVerifCGC (point of sale) and finds each store's ERP code (CliVerifCGCTavarix).
bool abreCliVerifCGC(SyncContext& ctx, QString* erro);
} // namespace Lojas
