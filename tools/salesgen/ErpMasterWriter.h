#pragma once

#include "Catalogue.h"
#include "MovementGenerator.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Writes the ERP master data the integrator looks up while posting the generated sales: stores with their
// start of day and version, store parameters, SAT devices, PDVs, taxation, products, banks, conditions,
// payment methods per key and store, movement types, holidays, operators, customers and the company rule.
// Every row is written with UPDATE OR INSERT on its key, so running again changes nothing twice.
class ErpMasterWriter {
public:
    ErpMasterWriter(QSqlDatabase db, const Catalogue& catalogue);

    // lastDay is the newest generated day: the stores' start of day is set to it (06:00) unless the ERP
    // already holds a later one.
    //
    // With the complete profile it also writes two holidays near lastDay (three days after it, and the 2nd
    // of the next month), so that the business-day rules meet one, and the treasury status of the first
    // store on firstDay: its last PDV conferred and, with two PDVs or more, its PDV 1 with an open status.
    bool write(int pdvsPerStore, const QDate& firstDay, const QDate& lastDay, QString* error);
    void setCompleteProfile(bool on) { m_complete = on; }
    // The complete profile's scheduled re-posts (TAB_FRENTE_REPROC, open): write() replaces those of the
    // catalogue's stores on the generated days with them.
    void scheduleReposts(const QList<MovementGenerator::ScheduledRepost>& reposts) { m_reposts = reposts; }

    // Marks the treasury of a store, PDV and day as conferred, as the ERP's users do (a test may do it
    // while the integrator runs).
    bool conferTreasury(int store, int pdv, const QDate& day, QString* error);

    // Removes what the integrator posted for the catalogue's stores, so that re-generated coupons are posted
    // again from scratch.
    bool resetPostings(QString* error);

    // The start-of-day text stored for a day: DTA_ABRE_DIA is Encrypt2 of "dd/MM/yyyy HH:mm:ss".
    static QString startOfDay(const QDate& day);

private:
    bool upsert(const QString& table, const QStringList& columns, const QString& key, const QList<QVariantList>& rows,
                QString* error);
    QDateTime storedStartOfDay(int store) const;

    QSqlDatabase m_db;
    const Catalogue& m_catalogue;
    bool replaceReposts(const QDate& firstDay, const QDate& lastDay, QString* error);

    bool m_complete = false;
    QList<MovementGenerator::ScheduledRepost> m_reposts;
};
