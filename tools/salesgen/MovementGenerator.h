#pragma once

#include "Catalogue.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class Rng;

// The day of one PDV as the point of sale records it: the register session, the fiscal coupons with their
// items, payments and CF-e, the cash movements and the daily summary. Amounts are in cents, quantities in
// thousandths.
struct PdvDay {
    struct Item {
        int seq = 0;
        const Catalogue::Product* product = nullptr;
        qint64 quantity = 0;
        qint64 gross = 0;
        qint64 discount = 0;
        qint64 addition = 0;
        qint64 net = 0;
        qint64 base = 0; // ICMS base: the net value of a taxed item, else 0
        qint64 icms = 0;
        int seller = 0;
    };

    struct Payment {
        int seq = 0;
        int key = 0;
        qint64 received = 0;
        qint64 change = 0;
        QString changeKind; // TIPO_TROCO: "DINHEIRO" or "CONTRAVALE" when there is change
        int instalments = 1;
        int customer = 0;    // COD_CLIENTE
        qint64 document = 0; // NUM_CGC_CNPJ, the cheque holder's CPF or CNPJ as a number
        int bank = 0;
        QString cmc7; // empty for a cheque typed at the till
        qint64 chequeNumber = 0;
        std::optional<QDate> chequeDue;
        int supervisor = 0;
        int cardBrand = 0;
        int cardBin = 0;
        QString nsuHost;
        QString nsuSitef;
        QString acquirer;
        QString establishment;
        // VALOR_LIQUIDO when the till wrote something else than received less change (a card line paid in
        // part, see the complete profile's instalments).
        std::optional<qint64> tillNet;
        qint64 net() const { return tillNet.value_or(received - change); }
    };

    struct Cfe {
        int number = 0;
        QString key;
        QString serial;
        qint64 pis = 0;
        qint64 cofins = 0;
        bool cancellation = false;
    };

    struct Coupon {
        int coo = 0;
        QDateTime time;
        bool cancellation = false;
        int cancels = 0;      // on a cancellation coupon, the COO of the sale it cancels
        int cancelledBy = 0;  // on a cancelled sale, the COO of the cancellation coupon
        int operatorCode = 0; // COD_OPERADOR of the payment lines when not the day's cashier
        QString cpfOnCoupon;
        QList<Item> items;
        QList<Payment> payments;
        std::optional<Cfe> cfe;
        qint64 total() const;
    };

    struct CashMovement {
        QString kind;                  // "SANGRIA" (withdrawal) or "REFORCO" (reinforcement)
        int key = Catalogue::kKeyCash; // ENTIDADE: what was taken out or put in (0 stands for money)
        int coo = 0;
        QDateTime time;
        qint64 amount = 0;
    };

    int store = 0;
    int pdv = 0;
    QDate day;
    int cashier = 0;
    int openingCoo = 0;
    QDateTime openingTime;
    qint64 openingFloat = 0;
    int closingCoo = 0;
    QDateTime closingTime;
    QList<Coupon> coupons;
    QList<CashMovement> movements;

    // Daily summary (Mapa-Resumo).
    qint64 grandTotalStart = 0;
    qint64 grandTotalEnd = 0;
    qint64 grossSales = 0;
    qint64 discounts = 0;
    qint64 cancellations = 0;
    std::array<qint64, 10> baseBySlot{};
    std::array<int, 10> rateBySlot{};
    qint64 exempt = 0;
    qint64 substitution = 0;
    qint64 notTaxed = 0;
    int firstCoupon() const { return coupons.isEmpty() ? 0 : coupons.first().coo; }
    int lastCoupon() const { return coupons.isEmpty() ? 0 : coupons.last().coo; }
};

// Builds the PDV days from the seed. Each store, PDV and day draws from a stream of its own, so a day's
// rows depend only on the seed and on that day's place in the PDV's sequence, never on the other stores.
class MovementGenerator {
public:
    MovementGenerator(const Catalogue& catalogue, quint64 seed);

    // A fixed shape of sale for load runs: every sale gets exactly this many items and payment lines
    // (0 keeps the usual draw, and with both at 0 the rows are those of every earlier version).
    void setShape(int items, int payments) {
        m_items = items;
        m_payments = payments;
    }
    // The complete profile (see the README): every payment path, withdrawals of cheques and of key 0,
    // a cancelled sale with CF-e in every PDV day, cheques of issuers the ERP does not know. Its draws come
    // after those of the usual mix, which without it stays as it was. casesDay (the last generated day)
    // gets the profile's extra coupons on every store's PDV 1 (addCases).
    void setCompleteProfile(bool on, const QDate& casesDay = QDate()) {
        m_complete = on;
        m_casesDay = casesDay;
    }

    // The re-posts that the complete profile schedules in the ERP (TAB_FRENTE_REPROC) for a PDV day that
    // holds its extra coupons: the day's first sale cancelled on the day (TIPO_REPROC 1) and the sale
    // cancelled after midnight (TIPO_REPROC 0).
    struct ScheduledRepost {
        int store = 0;
        int pdv = 0;
        QDate day;
        int coupon = 0;
        int kind = 0;
    };
    static QList<ScheduledRepost> scheduledReposts(const PdvDay& day);

    // When the cancellation after midnight is issued, on the day after the sale.
    static QTime lateCancellationTime() { return QTime(0, 5); }

    // Days of one PDV must be asked for in calendar order: the coupon numbers, the grand total and the
    // CF-e numbers go on from one day to the next.
    PdvDay generate(int store, int pdv, const QDate& day, int couponCount);

private:
    struct PdvState {
        int nextCoo = 0;
        qint64 grandTotal = 0;
        int nextCfe = 0;
    };

    class DayBuilder;

    // The complete profile's extra coupons, after the register's closing so that every other row stays
    // as it was: card sales whose last instalment adjusts to zero, a cash sale by an operator the ERP does
    // not know, and a sale at 23:50 cancelled at 00:05 of the next day.
    void addCases(PdvDay& d, PdvState& state);
    PdvDay::Cfe saleCfe(Rng& rng, PdvState& state, const PdvDay& d, const PdvDay::Coupon& sale) const;
    PdvDay::Cfe cancellationCfe(Rng& rng, PdvState& state, const PdvDay& d, const PdvDay::Cfe& sale) const;

    const Catalogue& m_catalogue;
    quint64 m_seed;
    int m_items = 0;
    int m_payments = 0;
    bool m_complete = false;
    QDate m_casesDay;
    QHash<int, PdvState> m_pdvs;
};
