/*
 * Turns generated PDV days into SQL rows for the point of sale's tables and, on request, for a
 * second set that an analysis program reads. The order of calls is begin, then add and addUndated
 * as often as needed, then commit; begin opens a transaction, deletes the old movement of the same
 * stores and days and creates the batches that the add calls fill. Rows wait in one batch per
 * table and go out as multi-row inserts, either when a batch is full or at commit. A failed add,
 * addUndated or commit rolls the whole run back and drops the batches, so begin must run again
 * before more rows are added. Values travel as finished SQL text, so the helpers at the top settle
 * quoting, NULL and decimal places. Master data and the emptying of tables stand apart from this
 * sequence.
 */
#include "PosWriter.h"

#include "Documents.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Upper limit of rows held per table before an insert is sent. With 401 rows added, the 400th
// sends one statement and the last row waits for flushAll.
constexpr int kRowsPerStatement = 400;

// Doubles both characters that could end or alter a MySQL string literal. A text ending in a
// backslash would otherwise escape the closing quote, and O'Neil would end the literal after the
// O; it becomes 'O''Neil'.
QString quoted(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// An empty text and a null QString both become NULL, without quotes, so an absent value is not
// stored as an empty string.
QString quotedOrNull(const QString& text) {
    return text.isEmpty() ? QStringLiteral("NULL") : quoted(text);
}

// Plain digits without grouping, independent of the locale, ready to stand unquoted in a value
// list.
QString number(qint64 n) {
    return QString::number(n);
}

// Writes the wall time held in the value with no time zone conversion. An invalid QDateTime
// formats to an empty text and so yields '' rather than NULL.
QString dateTime(const QDateTime& dt) {
    return quoted(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}
QString date(const QDate& d) {
    return quoted(d.toString(QStringLiteral("yyyy-MM-dd")));
}

// Whole part and remainder are written separately, with the remainder padded to three digits: 1250
// gives 1.250 and 1005 gives 1.005. Integer arithmetic keeps floating-point rounding out of the
// quantities.
QString thousandths(qint64 n) {
    return QStringLiteral("%1.%2").arg(n / 1000).arg(n % 1000, 3, 10, QChar('0'));
}

// Tax amounts of the CF-e as the point of sale writes them: text with a decimal comma.
QString commaMoney(qint64 cents) {
    // 1234 cents become 12,34. The result must be quoted by the caller, because a bare comma would
    // split it into two values of the insert.
    return PosWriter::money(cents).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

// Rows of one table gathered into multi-row inserts.
class PosWriter::Batch {
public:
    // The head is built once and reused for each statement. Table and column names go in unquoted,
    // so they have to be valid SQL names already.
    Batch(QString table, const QStringList& columns)
        : m_head(QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")))) {}

    // Takes values that are already SQL text, in the order and number of the constructor's
    // columns; nothing here checks the count, so a mismatch only shows when the database refuses
    // the statement. A false result may concern rows added earlier, since up to 400 are sent
    // together.
    bool add(const QStringList& values, QSqlDatabase& db, QString* error) {
        m_rows.append(QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')'));
        return m_rows.size() < kRowsPerStatement || flush(db, error);
    }

    // Sends whatever is waiting; an empty batch succeeds without a statement, because an insert
    // with no rows after VALUES would be a syntax error.
    bool flush(QSqlDatabase& db, QString* error) {
        if (m_rows.isEmpty())
            return true;
        QSqlQuery q(db);
        const bool ok = q.exec(m_head + m_rows.join(QStringLiteral(", ")));
        if (!ok && error)
            *error = q.lastError().text();
        // Cleared after a failure too: the rows are not kept for a second try, and the caller is
        // expected to roll back.
        m_rows.clear();
        return ok;
    }

private:
    QString m_head;
    QStringList m_rows;
};

// A QSqlDatabase is a handle to a shared connection, so the transaction that begin opens also
// covers other work done through the same connection until commit or rollback.
PosWriter::PosWriter(QSqlDatabase db, const Catalogue& catalogue) : m_db(db), m_catalogue(catalogue) {}

// The sign is split off first because integer division would lose it: -5 / 100 is 0, so -5 cents
// would not come out as -0.05. The remainder is padded to two digits, so 1205 gives 12.05.
QString PosWriter::money(qint64 cents) {
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 a = cents < 0 ? -cents : cents;
    return sign + QStringLiteral("%1.%2").arg(a / 100).arg(a % 100, 2, 10, QChar('0'));
}

// Runs one statement outside the batches. The error text is touched only on failure, and a null
// pointer is accepted.
bool PosWriter::exec(const QString& sql, QString* error) {
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// Empties the ten movement tables that the batches fill and leaves the master data alone. In MySQL
// a TRUNCATE commits implicitly, so tables emptied before a failure stay empty, and calling this
// between begin and commit would end that transaction early.
bool PosWriter::reset(QString* error) {
    static const char* const tables[] = {"cupom", "venda",       "financeiro", "cupom_nao_fiscal",
                                         "cfe",   "mapa_resumo", "itens",      "fpagtoCupom",
                                         "ecf",   "nfce"};
    for (const char* t : tables)
        if (!exec(QStringLiteral("TRUNCATE TABLE %1").arg(QLatin1String(t)), error))
            return false;
    return true;
}

// Can be repeated: rows whose key exists are updated instead of duplicated. It runs in a
// transaction of its own, so it belongs before begin or after commit. Once a statement fails, the
// ok chain skips the remaining ones and everything is rolled back.
bool PosWriter::writeMasterData(QString* error) {
    if (!m_db.transaction()) {
        if (error)
            *error = m_db.lastError().text();
        return false;
    }
    bool ok = true;
    // The code fills %1 first, then the three texts are replaced in a single pass, so a percent
    // sign followed by a digit inside a company name is not taken for a placeholder.
    for (const Catalogue::Store& s : m_catalogue.stores())
        ok = ok &&
             exec(QStringLiteral("INSERT INTO integracao.lojas_ativas (NUMERO_LOJA, CNPJ, RAZAO_SOCIAL, NOME_FANTASIA) "
                                 "VALUES (%1, %2, %3, %4) ON DUPLICATE KEY UPDATE CNPJ = VALUES(CNPJ), "
                                 "RAZAO_SOCIAL = VALUES(RAZAO_SOCIAL), NOME_FANTASIA = VALUES(NOME_FANTASIA)")
                      .arg(s.code)
                      .arg(quoted(Documents::formatCnpj(s.cnpj)), quoted(s.companyName), quoted(s.tradeName)),
                  error);
    // The central office is registered in pf_loja only; lojas_ativas gets just the stores, so the
    // list is a copy extended here.
    QList<Catalogue::Store> registered = m_catalogue.stores();
    registered.append(m_catalogue.centralOffice());
    for (const Catalogue::Store& s : registered)
        ok = ok && exec(QStringLiteral(
                            "INSERT INTO controle.pf_loja (nroloja, cgc, razao, nome_fantasia) VALUES (%1, %2, %3, %4) "
                            "ON DUPLICATE KEY UPDATE cgc = VALUES(cgc), razao = VALUES(razao), "
                            "nome_fantasia = VALUES(nome_fantasia)")
                            .arg(s.code)
                            .arg(quoted(Documents::formatCnpj(s.cnpj)), quoted(s.companyName), quoted(s.tradeName)),
                        error);
    // The rate goes through money, so it is held in hundredths: 1800 is written as 18.00.
    for (const Catalogue::Taxation& t : m_catalogue.taxations())
        ok = ok &&
             exec(QStringLiteral("INSERT INTO tributacao (PK_TRIBUTACAO, DESCRICAO, VAL_ICMS) VALUES (%1, %2, %3) "
                                 "ON DUPLICATE KEY UPDATE DESCRICAO = VALUES(DESCRICAO), VAL_ICMS = VALUES(VAL_ICMS)")
                      .arg(t.code)
                      .arg(quoted(t.description), money(t.rate)),
                  error);
    if (ok)
        ok = m_db.commit();
    if (!ok) {
        // A failed statement has already left its message, which must not be overwritten; the
        // connection's error is for a failed commit. This relies on the caller passing in an empty
        // string. It is read before the rollback, which could replace it.
        if (error && error->isEmpty())
            *error = m_db.lastError().text();
        m_db.rollback();
    }
    return ok;
}

// Prepares a run for the days from first to last, both included. The deletes share the transaction
// with the later inserts, so a rollback brings the old movement back.
bool PosWriter::begin(const QDate& first, const QDate& last, QString* error, bool complete) {
    if (!m_db.transaction()) {
        if (error)
            *error = m_db.lastError().text();
        return false;
    }
    QStringList codes;
    for (const Catalogue::Store& s : m_catalogue.stores())
        codes.append(QString::number(s.code));
    // The list goes into IN (...), so the catalogue needs at least one store: MySQL rejects empty
    // parentheses.
    const QString stores = codes.join(QStringLiteral(", "));
    const QString from = date(first);
    // The upper bound is the day after the last and is excluded, which keeps times late on the
    // last day inside the range. For 1 to 3 March the conditions are >= 1 March and < 4 March, so
    // 23:50 on the 3rd is covered.
    const QString until = date(last.addDays(1));
    // The previous movement of these stores and days goes, whatever its PDVs: the new days replace it.
    const QStringList deletes = {
        QStringLiteral("DELETE FROM cupom WHERE NUMERO_LOJA IN (%1) AND DATA >= %2 AND DATA < %3"),
        QStringLiteral("DELETE FROM venda WHERE NUMERO_LOJA IN (%1) AND DATA >= %2 AND DATA < %3"),
        QStringLiteral("DELETE FROM financeiro WHERE NUMERO_LOJA IN (%1) AND DATA >= %2 AND DATA < %3"),
        QStringLiteral("DELETE FROM cupom_nao_fiscal WHERE NUMERO_LOJA IN (%1) AND DATA >= %2 AND DATA < %3"),
        QStringLiteral("DELETE FROM cfe WHERE NUMERO_LOJA IN (%1) AND DATA >= %2 AND DATA < %3"),
        QStringLiteral(
            "DELETE FROM mapa_resumo WHERE NUMERO_LOJA IN (%1) AND DTA_LANCAMENTO >= %2 AND DTA_LANCAMENTO < %3"),
        QStringLiteral("DELETE FROM itens WHERE nroloja IN (%1) AND DataProc >= %2 AND DataProc < %3"),
        QStringLiteral("DELETE FROM fpagtoCupom WHERE nroloja IN (%1) AND dataproc >= %2 AND dataproc < %3"),
        QStringLiteral("DELETE FROM ecf WHERE nroloja IN (%1) AND DataProc >= %2 AND DataProc < %3"),
        QStringLiteral("DELETE FROM nfce WHERE nroloja IN (%1) AND dataproc >= %2 AND dataproc < %3"),
    };
    // The three arguments are replaced together in each statement. The first failure undoes the
    // deletes already made.
    for (const QString& d : deletes) {
        if (!exec(d.arg(stores, from, until), error)) {
            m_db.rollback();
            return false;
        }
    }
    // The complete profile's rows outside the days: coupons without a date, and the cancellation issued
    // after midnight of the last day (with its CF-e), at a time of its own.
    const QString lateCancellation =
        dateTime(QDateTime(last.addDays(1), MovementGenerator::lateCancellationTime(), Qt::UTC));
    // Neither kind falls in the range above: the zero date lies before any first day, and 00:05
    // after the last day lies beyond the upper bound. Matching the exact time and the cancellation
    // type leaves the following day's other movement in place.
    const QStringList outside = {
        QStringLiteral("DELETE FROM cupom WHERE NUMERO_LOJA IN (%1) AND DATA < '1000-01-01'").arg(stores),
        QStringLiteral("DELETE FROM cupom WHERE NUMERO_LOJA IN (%1) AND DATA = %2 AND TIPO_OPERACAO = 'CANCELAMENTO'")
            .arg(stores, lateCancellation),
        QStringLiteral("DELETE FROM cfe WHERE NUMERO_LOJA IN (%1) AND DATA = %2 AND Status = 'CANCELADO'")
            .arg(stores, lateCancellation),
    };
    for (const QString& d : outside) {
        if (complete && !exec(d, error)) {
            m_db.rollback();
            return false;
        }
    }

    // Frees batches left from an earlier run, along with rows they had not sent.
    qDeleteAll(m_batches);
    // The position in this list is the contract with add and addUndated, which pick batches by
    // index: 0 is cupom, 9 is nfce. The column order is the second half of it, as values are
    // matched by position only. Adding or moving a column means changing the matching add call as
    // well.
    m_batches = {
        new Batch(QStringLiteral("cupom"),
                  {"DATA", "NUMERO_LOJA", "PDV", "CUPOM", "CUPOM_CANCELADO", "TIPO_OPERACAO", "NUM_CPF_NFX", "LV",
                   "dataproc", "nroloja", "NroCupom", "FlagFimCupom", "tipooperacao", "cupcancel"}),
        new Batch(QStringLiteral("venda"),
                  {"DATA", "NUMERO_LOJA", "PDV", "CUPOM", "NUM_SEQ_ITEM", "COD_EAN", "COD_VENDEDOR", "NUM_PEDIDO",
                   "QTD_TOTAL_PRODUTO", "VAL_BC_ICMS", "VAL_ICMS", "VAL_TOTAL_PRODUTO", "VAL_VENDA_PDV",
                   "VAL_ACRESCIMO", "VAL_DESCONTO", "COD_TRIBUTACAO"}),
        new Batch(QStringLiteral("financeiro"), {"DATA",
                                                 "NUMERO_LOJA",
                                                 "PDV",
                                                 "CUPOM",
                                                 "NUM_SEQ_FIN",
                                                 "COD_FINALIZADORA",
                                                 "COD_TIPO",
                                                 "COD_OPERADOR",
                                                 "COD_SUPERVISOR",
                                                 "COD_VENDEDOR",
                                                 "COD_CLIENTE",
                                                 "NUM_CGC_CNPJ",
                                                 "COD_BANCO",
                                                 "COD_BARRA",
                                                 "NUM_DOCTO",
                                                 "DTA_VENCIMENTO_CHEQUE",
                                                 "NUM_PARCELA",
                                                 "QTD_PARCELA",
                                                 "COD_BANDEIRA_TEF",
                                                 "NUM_BIN_TEF",
                                                 "NUM_NSU_HOST_TEF",
                                                 "NUM_NSU_SITEF",
                                                 "COD_INSTITUOICAO_TEF",
                                                 "COD_ESTABELECIMENTO_TEF",
                                                 "TIPO_TROCO",
                                                 "VALOR_LIQUIDO",
                                                 "VAL_RECEBIDO",
                                                 "VAL_TROCO"}),
        new Batch(QStringLiteral("cupom_nao_fiscal"),
                  {"TIPO_OPERACAO", "DATA", "NUMERO_LOJA", "PDV", "CUPOM", "COD_OPERADOR", "ENTIDADE", "VALOR_MOV",
                   "CUPOM_FECHAMENTO", "DATA_FECHAMENTO", "LV", "LV_FECHAMENTO"}),
        new Batch(QStringLiteral("cfe"), {"DATA", "NUMERO_LOJA", "PDV", "CUPOM", "CFE", "Chave_acesso",
                                          "numero_SERIE_SAT", "PIS", "COFINS", "Status", "LV"}),
        new Batch(
            QStringLiteral("mapa_resumo"),
            QStringList{"DTA_LANCAMENTO", "NUMERO_LOJA", "NUM_PDV", "NUM_CUPOM_INICIAL", "NUM_CUPOM_FINAL",
                        "VAL_GT_INICIAL", "VAL_GT_FINAL", "VAL_VENDA_BRUTA", "VAL_DESCONTO", "VAL_CANCELAMENTO",
                        "VAL_SUBSTITUICAO", "VAL_ISENTO", "VAL_NAO_TRIBUTADO"} +
                [] {
                    // Appends ten rate columns, ten base columns and LV to the 13 fixed ones, 34
                    // in all. The summary list in add must follow the same order.
                    QStringList c;
                    for (int i = 0; i < 10; ++i)
                        c.append(QStringLiteral("VAL_ALIQUOTA_%1").arg(i));
                    for (int i = 0; i < 10; ++i)
                        c.append(QStringLiteral("VAL_BC_ICMS_%1").arg(i));
                    c.append(QStringLiteral("LV"));
                    return c;
                }()),
        new Batch(QStringLiteral("itens"), {"DataProc", "nroloja", "Pdv", "NroCupom", "codigo", "valor", "JuroCartao",
                                            "JuroCheque", "Estornado", "tributaca"}),
        new Batch(QStringLiteral("fpagtoCupom"),
                  {"dataproc", "nroloja", "pdv", "nrocupom", "finalizadora", "Valor", "troco"}),
        new Batch(QStringLiteral("ecf"),
                  {"DataProc", "nroloja", "Pdv", "GtInicial", "GtFinal", "CancelFinal", "DescFinal"}),
        new Batch(QStringLiteral("nfce"),
                  {"dataproc", "nroloja", "pdv", "nrocupom", "chave_nfe", "numero_nfe", "status"}),
    };
    return true;
}

// Queues the rows of one PDV day, and may send full batches on the way. With analysis set it also
// fills itens, fpagtoCupom, ecf and nfce and the second group of key columns in cupom; without it
// those columns are NULL. On failure it has already rolled back when it returns false.
bool PosWriter::add(const PdvDay& d, QString* error, bool analysis) {
    // These references point into objects that rollback deletes, so they must not be used after
    // it.
    Batch& cupom = *m_batches[0];
    Batch& venda = *m_batches[1];
    Batch& financeiro = *m_batches[2];
    Batch& naoFiscal = *m_batches[3];
    Batch& cfe = *m_batches[4];
    Batch& mapa = *m_batches[5];
    Batch& itens = *m_batches[6];
    Batch& fpagto = *m_batches[7];
    Batch& ecf = *m_batches[8];
    Batch& nfce = *m_batches[9];

    const QString store = number(d.store);
    const QString pdv = number(d.pdv);
    const QString day = date(d.day);
    const QString cashier = number(d.cashier);

    // The register session: opening and closing on one row, the closing pending until it is read.
    bool ok = naoFiscal.add({quoted(QStringLiteral("CAIXA")), dateTime(d.openingTime), store, pdv, number(d.openingCoo),
                             cashier, number(Catalogue::kKeyCash), money(d.openingFloat), number(d.closingCoo),
                             dateTime(d.closingTime), "0", "0"},
                            m_db, error);
    // Cash movements share the table with the session row but have no closing, hence NULL in both
    // closing columns.
    for (const PdvDay::CashMovement& m : d.movements)
        ok = ok && naoFiscal.add({quoted(m.kind), dateTime(m.time), store, pdv, number(m.coo), cashier, number(m.key),
                                  money(m.amount), "NULL", "NULL", "0", "0"},
                                 m_db, error);

    for (const PdvDay::Coupon& c : d.coupons) {
        if (!ok)
            break;
        // The coupon's own time, which can lie on the day after d.day. A cancellation issued at
        // 00:05 on the 11th for a sale of the 10th gets DATA on the 11th, while the analysis
        // columns keep the 10th.
        const QString when = dateTime(c.time);
        const QString coo = number(c.coo);
        // The analysis program counts finished sales only: a sale cancelled later is not finished for it, and
        // its items show as reversed, so both programs leave it out of the day's totals.
        const bool cancelled = c.cancelledBy != 0;
        // Plain assignment is enough here because the loop has just stopped on an earlier failure.
        // Example: sale 120 cancelled by coupon 121. Row 120 is a VENDA with CUPOM_CANCELADO 0,
        // FlagFimCupom 0 and cupcancel 121; row 121 is a CANCELAMENTO with CUPOM_CANCELADO 120,
        // FlagFimCupom 1, tipooperacao 12 and cupcancel 120. So cupcancel links both ways,
        // CUPOM_CANCELADO only back to the sale.
        ok = cupom.add({when, store, pdv, coo, number(c.cancels),
                        quoted(c.cancellation ? QStringLiteral("CANCELAMENTO") : QStringLiteral("VENDA")),
                        quotedOrNull(c.cpfOnCoupon), "0", analysis ? day : "NULL", analysis ? store : "NULL",
                        analysis ? coo : "NULL", cancelled ? "0" : "1", c.cancellation ? "12" : "1",
                        number(c.cancellation ? c.cancels : c.cancelledBy)},
                       m_db, error);
        for (const PdvDay::Item& i : c.items) {
            const Catalogue::Taxation& tax = m_catalogue.taxation(i.product->taxation);
            // The price is in cents and the column takes three decimals, so it is scaled by ten
            // first: 1299 becomes 12990 and is written as 12.990. The product pointer must be set,
            // as it is followed without a check.
            ok = ok &&
                 venda.add({when, store, pdv, coo, number(i.seq), quoted(i.product->ean), number(i.seller), "0",
                            thousandths(i.quantity), money(i.base), money(i.icms), money(i.gross),
                            thousandths(i.product->price * 10), money(i.addition), money(i.discount), number(tax.code)},
                           m_db, error);
            // The analysis row carries the net value, whereas venda has the gross value with
            // discount and addition in columns of their own.
            ok = ok && (!analysis || itens.add({day, store, pdv, coo, quoted(i.product->ean), money(i.net), "0", "0",
                                                cancelled ? "1" : "0", quoted(tax.analysisText)},
                                               m_db, error));
        }
        for (const PdvDay::Payment& p : c.payments) {
            // Bank, cheque number, card brand and BIN are plain integers that default to 0; these
            // flags turn them into NULL for other payment keys, so a cash line does not show a
            // bank 0.
            const bool cheque = p.key == Catalogue::kKeyCheque;
            const bool card = p.key == Catalogue::kKeyDebit || p.key == Catalogue::kKeyCredit;
            // The coupon's own operator wins over the day's cashier when it is not 0. The kind of
            // change is written only when there is change, and falls back to DINHEIRO if none was
            // given. Received 5000 with change 750 gives 42.50 as VALOR_LIQUIDO, unless tillNet
            // overrides it.
            ok = ok && financeiro.add({when,
                                       store,
                                       pdv,
                                       coo,
                                       number(p.seq),
                                       number(p.key),
                                       "3",
                                       c.operatorCode != 0 ? number(c.operatorCode) : cashier,
                                       number(p.supervisor),
                                       "0",
                                       number(p.customer),
                                       number(p.document),
                                       cheque ? number(p.bank) : "NULL",
                                       quotedOrNull(p.cmc7),
                                       cheque ? number(p.chequeNumber) : "NULL",
                                       p.chequeDue ? date(*p.chequeDue) : "NULL",
                                       number(p.instalments),
                                       number(p.instalments),
                                       card ? number(p.cardBrand) : "NULL",
                                       card ? number(p.cardBin) : "NULL",
                                       quotedOrNull(p.nsuHost),
                                       quotedOrNull(p.nsuSitef),
                                       quotedOrNull(p.acquirer),
                                       quotedOrNull(p.establishment),
                                       p.change > 0
                                           ? quoted(p.changeKind.isEmpty() ? QStringLiteral("DINHEIRO") : p.changeKind)
                                           : "NULL",
                                       money(p.net()),
                                       money(p.received),
                                       money(p.change)},
                                      m_db, error);
            // The two amounts use different units: Valor is a decimal and troco whole cents, so
            // 5000 received with 250 change is written as 50.00 and 250.
            ok = ok &&
                 (!analysis ||
                  fpagto.add({day, store, pdv, coo, number(p.key), money(p.received), number(p.change)}, m_db, error));
        }
        // A coupon without a CF-e gets no row in cfe or nfce. A cancellation's CF-e is stored
        // under the cancellation coupon's own number, not the sale's.
        if (c.cfe) {
            ok =
                ok &&
                cfe.add({when, store, pdv, coo, number(c.cfe->number), quoted(c.cfe->key), quoted(c.cfe->serial),
                         quoted(commaMoney(c.cfe->pis)), quoted(commaMoney(c.cfe->cofins)),
                         quoted(c.cfe->cancellation ? QStringLiteral("CANCELADO") : QStringLiteral("AUTORIZADO")), "0"},
                        m_db, error);
            ok = ok && (!analysis || nfce.add({day, store, pdv, coo, quoted(c.cfe->key), number(c.cfe->number),
                                               c.cfe->cancellation ? "4" : "1"},
                                              m_db, error));
        }
    }

    // Built as a list because the slots are appended by loops; the order is that of the
    // mapa_resumo columns in begin. A day without coupons writes 0 as first and last coupon.
    QStringList summary{day,
                        store,
                        pdv,
                        number(d.firstCoupon()),
                        number(d.lastCoupon()),
                        money(d.grandTotalStart),
                        money(d.grandTotalEnd),
                        money(d.grossSales),
                        money(d.discounts),
                        money(d.cancellations),
                        money(d.substitution),
                        money(d.exempt),
                        money(d.notTaxed)};
    // Rates come before bases, both in slot order, so slot 3 lands in VAL_ALIQUOTA_3 and
    // VAL_BC_ICMS_3. Swapping the loops would still give 34 values and raise no count error.
    for (int rate : d.rateBySlot)
        summary.append(money(rate));
    for (qint64 base : d.baseBySlot)
        summary.append(money(base));
    summary.append(QStringLiteral("0"));
    ok = ok && mapa.add(summary, m_db, error);
    // Here the totals are whole cents: a grand total of 12345 is written as 12345, where
    // mapa_resumo has 123.45.
    ok = ok && (!analysis || ecf.add({day, store, pdv, number(d.grandTotalStart), number(d.grandTotalEnd),
                                      number(d.cancellations), number(d.discounts)},
                                     m_db, error));
    if (!ok)
        rollback();
    return ok;
}

// Like add, it needs the batches made by begin and rolls the whole run back on failure.
bool PosWriter::addUndated(int store, int pdv, int coo, QString* error) {
    // A header only: the point of sale lost the date and the lines that would carry it.
    const QString s = number(store);
    // The zero date is written as literal text because QDate has no year, month or day 0 and could
    // not produce it. These are the rows that begin removes with its DATA < '1000-01-01' condition
    // when complete is set.
    if (m_batches[0]->add({quoted(QStringLiteral("0000-00-00 00:00:00")), s, number(pdv), number(coo), "0",
                           quoted(QStringLiteral("VENDA")), "NULL", "0", "NULL", "NULL", "NULL", "0", "1", "0"},
                          m_db, error))
        return true;
    rollback();
    return false;
}

// Sends the partly filled batches in list order and stops at the first failure, leaving the
// rollback to commit.
bool PosWriter::flushAll(QString* error) {
    for (Batch* b : std::as_const(m_batches))
        if (!b->flush(m_db, error))
            return false;
    return true;
}

// The remaining rows must go out before the database commit, or up to 399 per table would be
// missing from the saved run. Whatever the result, the batches are gone afterwards and the next
// run starts with begin.
bool PosWriter::commit(QString* error) {
    bool ok = flushAll(error);
    if (ok && !m_db.commit()) {
        if (error)
            *error = m_db.lastError().text();
        ok = false;
    }
    if (!ok)
        rollback();
    // After a rollback the list is already empty and this does nothing; after a successful commit
    // it frees the batches.
    qDeleteAll(m_batches);
    m_batches.clear();
    return ok;
}

// Undoes the inserts already sent and the deletes made by begin, and discards rows still waiting.
// Clearing the list after deleting keeps a later call from freeing the same batches twice.
void PosWriter::rollback() {
    m_db.rollback();
    qDeleteAll(m_batches);
    m_batches.clear();
}
