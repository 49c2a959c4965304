#pragma once

#include "db/ClientDataset.h"

#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>

#include <optional>

class SyncContext;

// The point-of-sale reader: the pending list CliCupom and the six datasets of its current coupon, held in
// memory. The details of every coupon of the list are read when the list is opened, one statement per
// detail for the whole page; moving the list to a row fills the six datasets with that coupon's rows
// (CliCupomAfterScroll), as a read of that coupon alone would return them.
class CouponReader {
public:
    ClientDataset CliCupom;                // pending coupons and non-fiscal movements, at most 100
    ClientDataset CliItens;                // the coupon's items
    ClientDataset CliSelFinc;              // its payment rows, empty values replaced
    ClientDataset CliSelFinc2;             // its non-fiscal movement
    ClientDataset CliCupomFinalizadoras;   // its payment rows as stored
    ClientDataset CliCupomFinalizadorasNF; // its non-fiscal rows other than cash registers
    ClientDataset CliCFE;                  // its electronic fiscal document, empty when none
    ClientDataset CliMR;                   // pending daily summaries (opened by the daily summary)

    // Opens the pending list (from its row `deslocamento` on, 0 the first) and scrolls to its first row.
    // false + *erro on failure.
    bool abreCliCupom(SyncContext& ctx, QString* erro, int deslocamento = 0);
    // Moves to the next pending row and fills its details; false at the end of the list.
    bool proximo(SyncContext& ctx);
    // Fills the six detail datasets with the current pending row's rows of the page; a detail whose page read
    // failed stays closed for every coupon of the page, and the first such failure is kept in falhaDetalhe.
    void CliCupomAfterScroll(SyncContext& ctx);
    // A detail of the current row that the point of sale did not return: which one ("CliCupomAfterScroll
    // CliItens", ...) and the driver's text. A closed dataset would pass for an empty one (no payments, no
    // CF-e), so the cycle posts nothing of such a coupon.
    struct FalhaDetalhe {
        QString titulo;
        QString erro;
    };
    const std::optional<FalhaDetalhe>& falhaDetalhe() const { return m_falhaDetalhe; }
    // For a cancellation row: the sale it cancels (same store and PDV, on the cancellation's day or the day
    // before, for a sale cancelled after midnight), whether it is still pending, and its day (the
    // cancellation's own when the point of sale does not have the sale). nullopt + *erro when the point of
    // sale could not answer. The day is kept for the row (diaDaVendaCancelada) until the list moves on.
    struct VendaCancelada {
        bool pendente = false;
        QDate dia;
    };
    std::optional<VendaCancelada> vendaCancelada(SyncContext& ctx, QString* erro);
    std::optional<QDate> diaDaVendaCancelada() const { return m_diaVendaCancelada; }
    // Closes the pending list and the items (switching online).
    void fechaCupomEItens();

    // The current pending row's key values.
    int codLoja() const { return CliCupom.asInteger(QStringLiteral("CodLoja")); }
    int pdv() const { return CliCupom.asInteger(QStringLiteral("Pdv")); }
    qint64 nroCupom() const { return CliCupom.asLargeInt(QStringLiteral("NroCupom")); }
    QDateTime dataProc() const { return CliCupom.asDateTime(QStringLiteral("DataProc")); }
    QString tipoOperacao() const { return CliCupom.asString(QStringLiteral("TIPO_OPERACAO")); }
    qint64 cupomCancelado() const { return CliCupom.asLargeInt(QStringLiteral("CUPOM_CANCELADO")); }
    int numFuncao() const { return CliCupom.asInteger(QStringLiteral("NUM_FUNCAO")); }
    QString numCpfNfx() const { return CliCupom.asString(QStringLiteral("NUM_CPF_NFX")); }
    // " || Data: ... PDV: ... Cupom: ..." for the debug trace; empty when the list has no current row.
    QString descricaoTrace() const;

private:
    // The six detail reads: dataset, statement, title of its failure and the columns of a row's coupon key.
    struct Detalhe;
    static const Detalhe kDetalhes[6];
    // One detail read for the whole page: each coupon's rows by its key, or the failure of the read.
    struct DetalheDaPagina {
        QHash<QString, QList<QSqlRecord>> linhas;
        std::optional<FalhaDetalhe> falha;
    };
    // Reads the six details of every coupon of the open list.
    void leDetalhesDaPagina(SyncContext& ctx);
    DetalheDaPagina m_pagina[6];
    std::optional<FalhaDetalhe> m_falhaDetalhe;
    std::optional<QDate> m_diaVendaCancelada;
};
