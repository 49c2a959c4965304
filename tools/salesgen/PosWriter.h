#pragma once

#include "Catalogue.h"
#include "MovementGenerator.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Writes the point of sale's side: the store registers (integracao.lojas_ativas, controle.pf_loja), the
// tax rates and the movement of the generated days, in the tables the integrator reads and in those the
// analysis program compares. The movement of the generated stores and days is replaced as a whole, inside
// one transaction, so running again with the same options leaves the same rows and a failure leaves the
// previous rows in place.
class PosWriter {
public:
    PosWriter(QSqlDatabase db, const Catalogue& catalogue);

    // Empties every movement table (all stores, all days).
    bool reset(QString* error);
    bool writeMasterData(QString* error);

    // complete also removes what the complete profile writes outside the days: the coupons of these stores
    // that carry no valid date (addUndated), and the cancellation after midnight of the last day.
    bool begin(const QDate& first, const QDate& last, QString* error, bool complete = false);
    // analysis false leaves the day out of the analysis program's tables (a PDV the ERP does not know,
    // whose movement the integrator keeps waiting).
    bool add(const PdvDay& day, QString* error, bool analysis = true);
    // A coupon header with the zero date, which the integrator can never post.
    bool addUndated(int store, int pdv, int coo, QString* error);
    bool commit(QString* error);
    void rollback();

    static QString money(qint64 cents);

private:
    class Batch;

    bool exec(const QString& sql, QString* error);
    bool flushAll(QString* error);

    QSqlDatabase m_db;
    const Catalogue& m_catalogue;
    QList<Batch*> m_batches;
};
