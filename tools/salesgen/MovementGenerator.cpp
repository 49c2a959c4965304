#include "MovementGenerator.h"

#include "Documents.h"
#include "Rng.h"

#include <algorithm>

namespace {

// Rounds value × numerator / denominator to the nearest integer, halves away from zero (all inputs here
// are positive), as the ERP rounds money.
qint64 scaled(qint64 value, qint64 numerator, qint64 denominator) {
    // Doubling both sides adds the half without leaving integers: scaled(25, 10, 100) is (500 +
    // 100) / 200 = 3 for an exact 2.5. Twice the product must fit in 64 bits.
    return (value * numerator * 2 + denominator) / (denominator * 2);
}

constexpr int kOpeningHour = 7;
constexpr int kLastSaleHour = 21;
// In the complete profile PDV 1 works the night shift: its register opens at midnight and its first sales
// fall in the day's first half hour, the hour that daylight saving skips where it starts at midnight.
constexpr int kNightSales = 3;
constexpr qint64 kNightSpan = 30 * 60;

} // namespace

// Sums the net amounts, after discounts and additions. A cancellation coupon has no items and
// totals 0.
qint64 PdvDay::Coupon::total() const {
    qint64 t = 0;
    for (const Item& i : items)
        t += i.net;
    return t;
}

class MovementGenerator::DayBuilder {
public:
    DayBuilder(const Catalogue& catalogue, Rng& rng, PdvDay& day, int items, int payments, bool complete, quint64 seed)
        : m_cat(catalogue), m_rng(rng), m_day(day), m_items(items), m_payments(payments), m_complete(complete) {
        if (!complete)
            return;
        // Issuers of cheques whom the ERP does not know: a few per store, the same on every day and PDV, so
        // that one issuer pays several times and is registered automatically only once.
        Rng issuers{seed, quint64(day.store), 77};
        // Documents of real catalogue customers are excluded, as a match would make the issuer a
        // known one.
        QStringList known;
        for (const Catalogue::Customer& c : catalogue.customers())
            known.append(c.document);
        // Three CPFs, then one CNPJ when the list already holds three. A repeated or known
        // document is dropped and drawn again. The ranges start at a non-zero first digit, so
        // turning these documents into numbers later loses no leading zero.
        while (m_unknownIssuers.size() < 4) {
            const QString doc =
                m_unknownIssuers.size() == 3
                    ? Documents::cnpj(QString::number(issuers.between(10000000, 99999999)) + QStringLiteral("0001"))
                    : Documents::cpf(QString::number(issuers.between(100000000, 999999999)));
            if (!known.contains(doc) && !m_unknownIssuers.contains(doc))
                m_unknownIssuers.append(doc);
        }
    }

    // Items come before payments because the payments must add up to the coupon's total.
    PdvDay::Coupon sale(int coo, const QDateTime& time) {
        PdvDay::Coupon c;
        c.coo = coo;
        c.time = time;
        // A fixed item count takes no draw. Otherwise four coupons in five have 1 to 8 items and
        // the rest 9 to 30.
        const int count = m_items > 0         ? m_items
                          : m_rng.percent(80) ? int(m_rng.between(1, 8))
                                              : int(m_rng.between(9, 30));
        for (int seq = 1; seq <= count; ++seq)
            c.items.append(item(seq));
        if (m_rng.percent(15))
            c.cpfOnCoupon = Documents::cpf(QString::number(m_rng.between(100000000, 999999999)));
        // A fixed number of payments wins over the complete profile, whose mix is then not used.
        c.payments = m_payments > 0 ? fixedPayments(c.total())
                     : m_complete   ? everyPath(c.total())
                                    : payments(c.total());
        return c;
    }

    // A sale of the complete profile's extra cases: a few drawn items, their total made even when asked
    // (a cent of addition on the last item) so that it divides exactly, and no payment yet.
    PdvDay::Coupon caseSale(int coo, const QDateTime& time, bool evenTotal) {
        PdvDay::Coupon c;
        c.coo = coo;
        c.time = time;
        const int count = int(m_rng.between(1, 4));
        for (int seq = 1; seq <= count; ++seq)
            c.items.append(item(seq));
        if (evenTotal && c.total() % 2 != 0) {
            c.items.last().addition += 1;
            settle(c.items.last());
        }
        return c;
    }

    // A credit card line in instalments that received only part of the net amount the till wrote: the
    // last instalment then adjusts to zero.
    PdvDay::Payment cardInPart(qint64 received, int instalments, qint64 tillNet) {
        PdvDay::Payment p = card(Catalogue::kKeyCredit, received);
        p.seq = 1;
        p.instalments = instalments;
        p.tillNet = tillNet;
        return p;
    }

    PdvDay::Payment cashLine(qint64 amount) {
        PdvDay::Payment p = cash(amount);
        p.seq = 1;
        return p;
    }

private:
    // Net value, ICMS base and ICMS of an item from its gross value, addition and discount.
    void settle(PdvDay::Item& it) const {
        it.net = it.gross + it.addition - it.discount;
        const Catalogue::Taxation& tax = m_cat.taxation(it.product->taxation);
        if (tax.taxed()) {
            it.base = it.net;
            it.icms = scaled(it.base, tax.rate, 10000);
        }
    }

    PdvDay::Item item(int seq) {
        const QList<Catalogue::Product>& products = m_cat.products();
        PdvDay::Item it;
        it.seq = seq;
        it.product = &products.at(int(m_rng.between(0, products.size() - 1)));
        if (it.product->weighed)
            it.quantity = m_rng.between(150, 2500);
        else
            it.quantity = m_rng.percent(85) ? 1000 : 1000 * m_rng.between(2, 6);
        it.gross = std::max<qint64>(1, scaled(it.product->price, it.quantity, 1000));
        if (m_rng.percent(6) && it.gross >= 100)
            it.discount = std::max<qint64>(1, scaled(it.gross, m_rng.between(5, 20), 100));
        if (m_rng.percent(2))
            it.addition = std::max<qint64>(1, scaled(it.gross, 2, 100));
        settle(it);
        if (m_rng.percent(10))
            it.seller = int(m_rng.between(1, 20));
        return it;
    }

    PdvDay::Payment line(int key, qint64 amount) {
        PdvDay::Payment p;
        p.key = key;
        p.received = amount;
        return p;
    }

    // Money handed over: the exact amount or the next banknote that covers it.
    PdvDay::Payment cash(qint64 amount) {
        // In about three cases out of ten the exact amount is handed over. In each payment built
        // here, received less change equals the amount due.
        PdvDay::Payment p = line(Catalogue::kKeyCash, amount);
        if (!m_rng.percent(30)) {
            static const qint64 notes[] = {200, 500, 1000, 2000, 5000, 10000, 20000};
            QList<qint64> options;
            for (qint64 note : notes) {
                // Rounds up to a multiple of the note. For 3720 the options are 3800, 4000, 5000,
                // 10000 and 20000; 1000 and 2000 also lead to 4000, which is listed once so that
                // it is not drawn more often.
                const qint64 tendered = (amount + note - 1) / note * note;
                if (tendered > amount && !options.contains(tendered))
                    options.append(tendered);
            }
            // Empty when the amount is itself a multiple of 20000, as each smaller note then
            // divides it too; the payment stays exact.
            if (!options.isEmpty()) {
                // Picks among the three smallest options, so 3720 is paid with 3800, 4000 or 5000.
                p.received = options.at(int(m_rng.between(0, std::min<qsizetype>(options.size(), 3) - 1)));
                p.change = p.received - amount;
                p.changeKind = QStringLiteral("DINHEIRO");
            }
        }
        return p;
    }

    PdvDay::Payment card(int key, qint64 amount) {
        static const int bins[] = {411111, 545454, 636368, 438935, 516292};
        static const char* const acquirers[] = {"CIELO", "REDE", "GETNET", "STONE"};
        PdvDay::Payment p = line(key, amount);
        p.cardBrand = int(m_rng.between(1, 3));
        // The upper bound is inclusive, hence size less one. Brand and BIN are drawn separately
        // and need not agree with each other.
        p.cardBin = bins[m_rng.between(0, std::size(bins) - 1)];
        p.nsuHost = QString::number(m_rng.between(100000000, 999999999));
        p.nsuSitef = QString::number(m_rng.between(100000, 999999));
        p.acquirer = QString::fromLatin1(acquirers[m_rng.between(0, std::size(acquirers) - 1)]);
        p.establishment = QString::number(m_rng.between(1000000000, 9999999999));
        // Only credit from 6000 upwards can be split, into 2 to 6 instalments. For other cards the
        // test ends early and no draw is made.
        if (key == Catalogue::kKeyCredit && amount >= 6000 && m_rng.percent(35))
            p.instalments = int(m_rng.between(2, 6));
        return p;
    }

    PdvDay::Payment cheque(qint64 amount) {
        const QList<Catalogue::Customer>& customers = m_cat.customers();
        // The draw starts at index 1, so the first customer is never a holder and the catalogue
        // needs at least two.
        const Catalogue::Customer& holder = customers.at(int(m_rng.between(1, customers.size() - 1)));
        const Catalogue::Bank& bank = m_cat.banks().at(int(m_rng.between(0, m_cat.banks().size() - 1)));
        PdvDay::Payment p = line(Catalogue::kKeyCheque, amount);
        // Stored as a number, so leading zeros of the document are lost.
        p.document = holder.document.toLongLong();
        p.bank = bank.code;
        p.chequeNumber = m_rng.between(1, 999999);
        p.supervisor = Catalogue::supervisor(m_day.store);
        // The rest have no CMC-7 line. When present, it repeats the bank and cheque number set
        // above, so both sources agree.
        if (m_rng.percent(60))
            p.cmc7 = Documents::cmc7(bank.code, int(m_rng.between(1, 9999)), int(m_rng.between(1, 999)),
                                     int(p.chequeNumber), 5, m_rng.between(1, 9999999999));
        if (m_rng.percent(30))
            p.chequeDue = m_day.day.addDays(30);
        if (m_complete) {
            // Replaces the holder chosen above. The list of unknown issuers is filled only with
            // the complete profile, so this draw must stay inside that test.
            if (m_rng.percent(40))
                p.document = m_unknownIssuers.at(int(m_rng.between(0, m_unknownIssuers.size() - 1))).toLongLong();
            // Goes to the next multiple of 1000 above the amount: 3720 gives 4000 and change of
            // 280, and 3000 gives 4000 and change of 1000, so there is change to give in any case.
            if (m_rng.percent(30))
                giveChange(p, (amount / 1000 + 1) * 1000, QStringLiteral("DINHEIRO"));
        }
        return p;
    }

    // The customer hands over more than the amount and gets the rest back.
    static void giveChange(PdvDay::Payment& p, qint64 handedOver, const QString& kind) {
        // Must run before received is overwritten, since received still holds the amount due here.
        p.change = handedOver - p.received;
        p.received = handedOver;
        p.changeKind = kind;
    }

    PdvDay::Payment agreement(qint64 amount, int key = Catalogue::kKeyAgreement) {
        // At least one customer must have an agreement, or there would be nobody to draw.
        QList<const Catalogue::Customer*> members;
        for (const Catalogue::Customer& c : m_cat.customers())
            if (c.agreement > 0)
                members.append(&c);
        PdvDay::Payment p = line(key, amount);
        p.customer = members.at(int(m_rng.between(0, members.size() - 1)))->code;
        p.supervisor = Catalogue::supervisor(m_day.store);
        return p;
    }

    QList<PdvDay::Payment> payments(qint64 total) {
        QList<PdvDay::Payment> list;
        // Out of 100: cash 42, debit 20, credit 18, cheque 5, agreement 5, voucher 4, cash and
        // card 6. A total too small for its branch falls through: a draw of 82 with a total under
        // 2000 becomes an agreement, and one of 92 with 1000 or less goes to cashAndCard.
        const int draw = int(m_rng.between(0, 99));
        if (draw < 42) {
            list.append(cash(total));
        } else if (draw < 62) {
            list.append(card(Catalogue::kKeyDebit, total));
        } else if (draw < 80) {
            list.append(card(Catalogue::kKeyCredit, total));
        } else if (draw < 85 && total >= 2000) {
            list.append(cheque(total));
        } else if (draw < 90) {
            list.append(agreement(total));
        } else if (draw < 94 && total > 1000) {
            // Capped at the total, so no change arises. For 1500, a voucher of 1000 leaves 500 in
            // cash, and one of 2000 shrinks to 1500 and pays it all.
            const qint64 voucher = std::min<qint64>(total, m_rng.percent(50) ? 1000 : 2000);
            list.append(line(Catalogue::kKeyVoucher, voucher));
            if (total > voucher)
                list.append(cash(total - voucher));
        } else {
            cashAndCard(list, total);
        }
        return numbered(list);
    }

    // Part in money (whole tens, at most half) and the rest on a card; money alone when the total is
    // too small to split.
    void cashAndCard(QList<PdvDay::Payment>& list, qint64 total) {
        if (total > 2000) {
            // For 7350 the division gives 3, so 1000 to 3000 is paid in money and at least 4350
            // goes on the card.
            const qint64 inCash = 1000 * m_rng.between(1, total / 2000);
            list.append(line(Catalogue::kKeyCash, inCash));
            list.append(card(m_rng.percent(50) ? Catalogue::kKeyDebit : Catalogue::kKeyCredit, total - inCash));
        } else {
            list.append(cash(total));
        }
    }

    static QList<PdvDay::Payment> numbered(QList<PdvDay::Payment> list) {
        for (int i = 0; i < list.size(); ++i)
            list[i].seq = i + 1;
        return list;
    }

    // The complete profile's mix: every payment method, with instalments, change on cheques and vouchers
    // (in money or as a counter-voucher), and the agreements of every condition kind.
    QList<PdvDay::Payment> everyPath(qint64 total) {
        QList<PdvDay::Payment> list;
        // Out of 100: cash 18, debit 10, credit 12, meal card 8, synthetic agreement 6, cheque 12,
        // other agreements 18, voucher 9, cash and card 7.
        const int draw = int(m_rng.between(0, 99));
        if (draw < 18) {
            list.append(cash(total));
        } else if (draw < 28) {
            list.append(card(Catalogue::kKeyDebit, total));
        } else if (draw < 40) {
            PdvDay::Payment p = card(Catalogue::kKeyCredit, total);
            // A second chance for instalments, from 1000 upwards, for sales that card left at one
            // payment.
            if (p.instalments == 1 && total >= 1000 && m_rng.percent(60))
                p.instalments = int(m_rng.between(2, 6));
            list.append(p);
        } else if (draw < 48) {
            list.append(card(Catalogue::kKeyMealCard, total));
        } else if (draw < 54) {
            list.append(agreement(total, Catalogue::kKeySyntheticAgreement));
        } else if (draw < 66) {
            list.append(cheque(total));
        } else if (draw < 84) {
            const QList<int> keys = m_cat.agreementKeys();
            list.append(agreement(total, keys.at(int(m_rng.between(0, keys.size() - 1)))));
        } else if (draw < 93) {
            PdvDay::Payment p = line(Catalogue::kKeyVoucher, total);
            // The voucher exceeds the total in each case: 4200 is paid with 5000 and gives 800
            // back.
            giveChange(p, (total / 1000 + 1) * 1000,
                       m_rng.percent(50) ? QStringLiteral("DINHEIRO") : QStringLiteral("CONTRAVALE"));
            list.append(p);
        } else {
            cashAndCard(list, total);
        }
        return numbered(list);
    }

    // The amount split in equal parts: money, debit card, agreement, and the rest on a credit card, so that
    // every line after the first makes receivables. A total smaller than the number of lines in cents
    // gets fewer lines.
    QList<PdvDay::Payment> fixedPayments(qint64 total) {
        // No part can be zero this way. With three lines, 100 is split into 33, 33 and 34, because
        // the last line takes what the division leaves over.
        const int n = int(std::min<qint64>(m_payments, total));
        QList<PdvDay::Payment> list;
        qint64 left = total;
        for (int i = 0; i < n - 1; ++i) {
            const qint64 part = total / n;
            left -= part;
            if (i == 0)
                list.append(line(Catalogue::kKeyCash, part));
            else if (i == 1)
                list.append(card(Catalogue::kKeyDebit, part));
            else
                list.append(agreement(part));
        }
        // A single line is paid in money; otherwise the remainder closes the list on credit. Five
        // lines are money, debit, two agreements and credit.
        list.append(n == 1 ? line(Catalogue::kKeyCash, left) : card(Catalogue::kKeyCredit, left));
        return numbered(list);
    }

    const Catalogue& m_cat;
    Rng& m_rng;
    PdvDay& m_day;
    int m_items;
    int m_payments;
    bool m_complete;
    QStringList m_unknownIssuers;
};

MovementGenerator::MovementGenerator(const Catalogue& catalogue, quint64 seed) : m_catalogue(catalogue), m_seed(seed) {}

PdvDay MovementGenerator::generate(int store, int pdv, const QDate& day, int couponCount) {
    const int pdvKey = store * 1000 + pdv;
    if (!m_pdvs.contains(pdvKey)) {
        Rng start{m_seed, quint64(store), quint64(pdv), quint64(day.toJulianDay())};
        PdvState st;
        st.nextCoo = int(start.between(1000, 60000));
        st.grandTotal = start.between(5'000'000, 90'000'000);
        st.nextCfe = int(start.between(1, 300000));
        m_pdvs.insert(pdvKey, st);
    }
    PdvState& state = m_pdvs[pdvKey];
    Rng rng{m_seed, quint64(store), quint64(pdv), quint64(day.toJulianDay()), 1};

    PdvDay d;
    d.store = store;
    d.pdv = pdv;
    d.day = day;
    d.cashier = Catalogue::cashier(store, int(1 + (pdv + day.toJulianDay()) % 5));
    for (const Catalogue::Taxation& t : m_catalogue.taxations())
        if (!t.summarySlot.isEmpty())
            d.rateBySlot[t.summarySlot.toInt()] = t.rate;

    // The register opens at seven; coupons and cash movements follow at increasing times, each taking the
    // next number of the PDV's single counter, and the register closes after the last of them. The times
    // are the till's plain clock readings (UTC here, so that no time zone of the generating machine can
    // move them or find them in a daylight-saving gap).
    const bool nightShift = m_complete && pdv == 1;
    const QTime opening = nightShift ? QTime(0, 0, int(rng.between(0, 59)))
                                     : QTime(kOpeningHour, int(rng.between(0, 20)), int(rng.between(0, 59)));
    const QDateTime open(day, opening, Qt::UTC);
    int withdrawals = int(rng.between(1, 3));
    int reinforcements = rng.percent(40) ? 1 : 0;
    if (m_complete) {
        // Every kind of movement: a reinforcement, and withdrawals of money, of cheques and of key 0.
        withdrawals = std::max(withdrawals, 3);
        reinforcements = 1;
    }
    const int events = couponCount + withdrawals + reinforcements;
    const qint64 span = open.time().secsTo(QTime(kLastSaleHour, 30));
    QList<qint64> offsets;
    const int nightSales = nightShift ? std::min(kNightSales, couponCount) : 0;
    for (int i = 0; i < events; ++i)
        offsets.append(i < nightSales ? rng.between(60, kNightSpan - 60)
                                      : rng.between(nightSales > 0 ? kNightSpan : 300, std::max<qint64>(301, span)));
    std::sort(offsets.begin(), offsets.end());
    QList<int> movementSlots;
    while (movementSlots.size() < withdrawals + reinforcements) {
        const int slot = int(rng.between(nightSales, events - 1));
        if (!movementSlots.contains(slot))
            movementSlots.append(slot);
    }

    d.openingCoo = state.nextCoo++;
    d.openingTime = open;
    d.openingFloat = 1000 * rng.between(10, 20);

    DayBuilder builder(m_catalogue, rng, d, m_items, m_payments, m_complete, m_seed);
    int movementsMade = 0;
    int lastCouponEvent = events - 1;
    while (lastCouponEvent > 0 && movementSlots.contains(lastCouponEvent))
        --lastCouponEvent;
    bool cancelledToday = false;
    for (int e = 0; e < events; ++e) {
        const QDateTime when = open.addSecs(offsets.at(e));
        const int coo = state.nextCoo++;
        if (movementSlots.contains(e)) {
            PdvDay::CashMovement m;
            m.kind = movementsMade < withdrawals ? QStringLiteral("SANGRIA") : QStringLiteral("REFORCO");
            if (m_complete && movementsMade == 1)
                m.key = Catalogue::kKeyCheque;
            else if (m_complete && movementsMade == 2)
                m.key = 0;
            ++movementsMade;
            m.coo = coo;
            m.time = when;
            m.amount = m.kind == QLatin1String("SANGRIA") ? 5000 * rng.between(2, 10) : 5000 * rng.between(1, 2);
            d.movements.append(m);
            continue;
        }

        // Now and then the operator cancels a coupon of the day, most often the one just issued.
        QList<int> cancellable;
        for (int i = 0; i < d.coupons.size(); ++i)
            if (!d.coupons.at(i).cancellation && d.coupons.at(i).cancelledBy == 0)
                cancellable.append(i);
        bool cancel = !cancellable.isEmpty() && rng.percent(3);
        int target = -1;
        if (cancel) {
            target = rng.percent(70) ? cancellable.last() : cancellable.at(int(rng.between(0, cancellable.size() - 1)));
        } else if (m_complete) {
            // More cancellations, of sales with CF-e, and at least one in the day.
            QList<int> withCfe;
            for (int i : std::as_const(cancellable))
                if (d.coupons.at(i).cfe)
                    withCfe.append(i);
            cancel = !withCfe.isEmpty() && (rng.percent(6) || (e == lastCouponEvent && !cancelledToday));
            if (cancel)
                target = withCfe.last();
        }
        if (cancel) {
            cancelledToday = true;
            PdvDay::Coupon c;
            c.coo = coo;
            c.time = when;
            c.cancellation = true;
            c.cancels = d.coupons.at(target).coo;
            d.coupons[target].cancelledBy = coo;
            if (d.coupons.at(target).cfe)
                c.cfe = cancellationCfe(rng, state, d, *d.coupons.at(target).cfe);
            d.coupons.append(c);
            continue;
        }

        PdvDay::Coupon c = builder.sale(coo, when);
        if (rng.percent(92))
            c.cfe = saleCfe(rng, state, d, c);
        d.coupons.append(c);
    }
    d.closingCoo = state.nextCoo++;
    d.closingTime = open.addSecs((offsets.isEmpty() ? 0 : offsets.last()) + rng.between(120, 900));
    if (m_complete && pdv == 1 && day == m_casesDay)
        addCases(d, state);

    // Daily summary: the gross sales that move the grand total, less discounts and cancelled coupons, equal
    // the sum of the bases by tax situation.
    for (const PdvDay::Coupon& c : std::as_const(d.coupons)) {
        if (c.cancellation)
            continue;
        if (c.cancelledBy != 0) {
            d.grossSales += c.total();
            d.cancellations += c.total();
            continue;
        }
        for (const PdvDay::Item& i : c.items) {
            d.grossSales += i.gross + i.addition;
            d.discounts += i.discount;
            const Catalogue::Taxation& t = m_catalogue.taxation(i.product->taxation);
            if (t.kind == 1)
                d.exempt += i.net;
            else if (t.kind == 3)
                d.substitution += i.net;
            else if (!t.taxed())
                d.notTaxed += i.net;
            else
                d.baseBySlot[t.summarySlot.toInt()] += i.net;
        }
    }
    d.grandTotalStart = state.grandTotal;
    state.grandTotal += d.grossSales;
    d.grandTotalEnd = state.grandTotal;
    return d;
}

PdvDay::Cfe MovementGenerator::saleCfe(Rng& rng, PdvState& state, const PdvDay& d, const PdvDay::Coupon& sale) const {
    PdvDay::Cfe cfe;
    cfe.number = state.nextCfe++;
    cfe.serial = Catalogue::satSerial(d.store, d.pdv);
    cfe.key = Documents::cfeKey(Catalogue::kStateCode, d.day, m_catalogue.store(d.store).cnpj, cfe.serial, cfe.number,
                                int(rng.between(0, 999999)));
    cfe.pis = scaled(sale.total(), 165, 10000);
    cfe.cofins = scaled(sale.total(), 760, 10000);
    return cfe;
}

PdvDay::Cfe MovementGenerator::cancellationCfe(Rng& rng, PdvState& state, const PdvDay& d,
                                               const PdvDay::Cfe& sale) const {
    PdvDay::Cfe cfe = sale;
    cfe.number = state.nextCfe++;
    cfe.key = Documents::cfeKey(Catalogue::kStateCode, d.day, m_catalogue.store(d.store).cnpj, cfe.serial, cfe.number,
                                int(rng.between(0, 999999)));
    cfe.cancellation = true;
    return cfe;
}

void MovementGenerator::addCases(PdvDay& d, PdvState& state) {
    // A stream of their own: the draws of the day's other rows stay as they were.
    Rng rng{m_seed, quint64(d.store), quint64(d.pdv), quint64(d.day.toJulianDay()), 2};
    DayBuilder builder(m_catalogue, rng, d, m_items, 0, false, m_seed);
    QDateTime when = d.closingTime;
    auto next = [&](bool evenTotal, const QDateTime& at) {
        PdvDay::Coupon c = builder.caseSale(state.nextCoo++, at, evenTotal);
        c.cfe = saleCfe(rng, state, d, c);
        return c;
    };

    // Two instalments, half of the net received: 50 % + 0 %. Three, two thirds received: 1/3 + 1/3 + 0.
    when = when.addSecs(60);
    PdvDay::Coupon half = next(false, when);
    half.payments = {builder.cardInPart(half.total(), 2, 2 * half.total())};
    d.coupons.append(half);
    when = when.addSecs(60);
    PdvDay::Coupon twoThirds = next(true, when);
    twoThirds.payments = {builder.cardInPart(twoThirds.total(), 3, twoThirds.total() / 2 * 3)};
    d.coupons.append(twoThirds);

    // A cash sale by an operator the ERP does not register: it waits, reported with its reason.
    when = when.addSecs(60);
    PdvDay::Coupon unknown = next(false, when);
    unknown.operatorCode = Catalogue::unregisteredOperator(d.store);
    unknown.payments = {builder.cashLine(unknown.total())};
    d.coupons.append(unknown);

    // A sale at 23:50 cancelled at 00:05 of the next day.
    PdvDay::Coupon late = next(false, QDateTime(d.day, QTime(23, 50), Qt::UTC));
    late.payments = {builder.cashLine(late.total())};
    PdvDay::Coupon cancellation;
    cancellation.coo = state.nextCoo++;
    cancellation.time = QDateTime(d.day.addDays(1), lateCancellationTime(), Qt::UTC);
    cancellation.cancellation = true;
    cancellation.cancels = late.coo;
    cancellation.cfe = cancellationCfe(rng, state, d, *late.cfe);
    late.cancelledBy = cancellation.coo;
    d.coupons.append(late);
    d.coupons.append(cancellation);
}

QList<MovementGenerator::ScheduledRepost> MovementGenerator::scheduledReposts(const PdvDay& d) {
    QList<ScheduledRepost> list;
    for (const PdvDay::Coupon& c : d.coupons) {
        if (c.cancellation || c.cancelledBy == 0)
            continue;
        const auto cancellation = std::find_if(d.coupons.cbegin(), d.coupons.cend(),
                                               [&](const PdvDay::Coupon& k) { return k.coo == c.cancelledBy; });
        const bool afterMidnight = cancellation != d.coupons.cend() && cancellation->time.date() > d.day;
        const int kind = afterMidnight ? 0 : 1;
        if (std::none_of(list.cbegin(), list.cend(), [&](const ScheduledRepost& r) { return r.kind == kind; }))
            list.append({d.store, d.pdv, d.day, c.coo, kind});
    }
    return list;
}
