#pragma once

#include "db/RunCache.h"

#include <QVariant>

#include <QDateTime>

class SyncContext;

// The ERP calendar's gates on posting: start of day and the store's integration kind.
class DayGates {
public:
    explicit DayGates(SyncContext* ctx) : m_ctx(ctx) {}

    // The start of day of the first active store (CliLoja) must be today or later. Shows or hides the
    // start-of-day label. An error is recorded and lets the gate pass.
    bool ValidaIniciodeDia();
    // What the last ValidaIniciodeDia read (invalid when it read nothing).
    QDateTime dtaAbreDia() const { return m_dtaAbreDia; }
    bool dtaAbreDiaLida() const { return m_lida; }
    // The message of a double click on the start-of-day label; empty when nothing was read.
    QString textoIniDia() const;

    // Records in the ERP that this store's point of sale is integrated by this program (kind 2).
    void VerificaRegraIntegraFrente(int pLoja);

    // The PDV must be registered in the ERP; an unregistered one is reported once per store and PDV while
    // the program runs. An error lets the coupon pass.
    bool validaCadastroPDV(const QDateTime& data, int loja, int pdv);
    // Kind 0 stock, 1 fiscal, 2 financial: true (with the warning box) when the date lies before the
    // store's last closing of that kind. An error answers "not blocked".
    bool BloqueiaFech(int tipo, int loja, const QDateTime& data);
    // Kind 2: a financial closing on or after the month's last day; kinds 1 and 3: a closing on that day.
    bool BloqueiaFechMensal(int tipo, int loja, const QDate& ultimoDiaMes);
    // The store's latest inventory, day zero when none.
    QDateTime DataUltimaInventario(int loja);
    // true when the sale lies before the store's start of operation (or the check failed).
    bool ValidaDtaIniOper(int loja, const QDate& dataVenda);
    // Payment sequence numbers used twice by the coupon become type-4 occurrences; nothing is blocked. It
    // counts the payment rows that the reader holds for the coupon in hand (no statement of its own).
    void PR_ValidaSequencialFinanceiro(const QDateTime& data, int loja, int pdv, qint64 cupom);

    // Day zero of the ERP's dates (30/12/1899), what an unreadable closing date reads as.
    static QDateTime diaZero();

private:
    SyncContext* m_ctx;
    // Values read from the ERP, kept for the rest of the posting run in progress; outside a run nothing is
    // kept.
    RunCache::Memo<QString, QVariant> m_lembrados;
    QDateTime m_dtaAbreDia;
    bool m_lida = false;
};
