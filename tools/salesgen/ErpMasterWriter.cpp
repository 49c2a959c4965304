/*
 * Fills an ERP database with the reference rows that generated sales depend on, and clears posted
 * results so the same sales can be posted again. write() first reads each store's current start of
 * day, then builds rows in memory from the catalogue and sends them table by table through
 * upsert(), inside one transaction that is kept or undone as a whole. The repost schedule joins
 * that transaction when the complete profile is on, so setCompleteProfile() and scheduleReposts()
 * must be called before write(). conferTreasury() and resetPostings() work on their own, sharing
 * only the connection and, for the reset, the catalogue's store list.
 */
#include "ErpMasterWriter.h"

#include "app/Version.h"
#include "config/Scrambling.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Used both to write and to parse the start of day. If the two directions differed,
// storedStartOfDay() would return an invalid time and write() would replace a later day already
// held by the ERP.
const QString kStartOfDayFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");
// Registration date of the generated customers: fixed, so that the rows do not change between runs.
const QDate kRegistered(2015, 1, 2);

// A null that still carries its type, so it binds as SQL NULL and can share a conditional
// expression with a real QVariant.
QVariant nullInt() {
    return QVariant(QMetaType::fromType<int>());
}
QVariant nullText() {
    return QVariant(QMetaType::fromType<QString>());
}

} // namespace

// The QSqlDatabase copy refers to the same connection as the caller's. The catalogue is held by
// reference and must outlive the writer.
ErpMasterWriter::ErpMasterWriter(QSqlDatabase db, const Catalogue& catalogue) : m_db(db), m_catalogue(catalogue) {}

// The 06:00 here must match the time write() compares against when it decides whether the stored
// day is later.
QString ErpMasterWriter::startOfDay(const QDate& day) {
    return Scrambling::Encrypt2(QDateTime(day, QTime(6, 0)).toString(kStartOfDayFormat));
}

// Returns an invalid QDateTime when the query fails, the store has no row, the column is null or
// the decrypted text does not parse. write() treats all of these alike, as no stored day, and uses
// lastDay.
QDateTime ErpMasterWriter::storedStartOfDay(int store) const {
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT DTA_ABRE_DIA FROM TAB_LOJA WHERE COD_LOJA = ?"));
    q.addBindValue(store);
    if (!q.exec() || !q.next() || q.value(0).isNull())
        return {};
    return QDateTime::fromString(Scrambling::Decrypt2(q.value(0).toString()), kStartOfDayFormat);
}

// Prepares one statement and executes it once per row. Each row must list its values in the order
// of columns, because binding is by position. Table, column and key names go into the SQL as text,
// so they must be fixed names and not data. An empty row list only prepares the statement and
// succeeds. No transaction is opened here: rows written before a failure are undone only if the
// caller rolls back.
bool ErpMasterWriter::upsert(const QString& table, const QStringList& columns, const QString& key,
                             const QList<QVariantList>& rows, QString* error) {
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    QSqlQuery q(m_db);
    if (!q.prepare(QStringLiteral("UPDATE OR INSERT INTO %1 (%2) VALUES (%3) MATCHING (%4)")
                       .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), key))) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(table, q.lastError().text());
        return false;
    }
    for (const QVariantList& row : rows) {
        for (int i = 0; i < row.size(); ++i)
            q.bindValue(i, row.at(i));
        if (!q.exec()) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(table, q.lastError().text());
            return false;
        }
    }
    return true;
}

bool ErpMasterWriter::write(int pdvsPerStore, const QDate& firstDay, const QDate& lastDay, QString* error) {
    // Read before the transaction: a later start of day already done in the ERP is kept.
    QHash<int, QString> startOfDayText;
    for (const Catalogue::Store& s : m_catalogue.stores()) {
        const QDateTime stored = storedStartOfDay(s.code);
        // Compared as date and time after decryption, since day-first text does not sort by time.
        // With lastDay at 06:00, a stored 07:30 on that day is kept, while a stored 06:00 is
        // simply written again with the same value.
        const QDateTime wanted(lastDay, QTime(6, 0));
        startOfDayText.insert(s.code, stored.isValid() && stored > wanted
                                          ? Scrambling::Encrypt2(stored.toString(kStartOfDayFormat))
                                          : startOfDay(lastDay));
    }
    // The store began operating well before the first generated day.
    QString beganOperating;
    Scrambling::EncryptDate(firstDay.addYears(-2).toString(QStringLiteral("dd/MM/yyyy")), &beganOperating);
    const QString version = FN_BuscaVersaoExe();
    const QString scriptLevel = version.section(QLatin1Char('.'), 0, 2);

    // From here on, every failure must reach the rollback at the end. The steps in between only
    // build lists, so there is no early return that would leave the transaction open.
    if (!m_db.transaction()) {
        if (error)
            *error = m_db.lastError().text();
        return false;
    }

    // The values appended to these lists follow the column lists in the upsert() calls further
    // down. Adding or moving a column means changing both places.
    QList<QVariantList> stores, parameters, sats, pdvs, storeMethods, storeCustomers;
    for (const Catalogue::Store& s : m_catalogue.stores()) {
        stores.append({s.code, s.companyName, s.tradeName, s.cnpj, s.cityCode, s.state, "S", pdvsPerStore, 1, "N",
                       scriptLevel, version, startOfDayText.value(s.code), nullText(), nullText(), nullText(),
                       beganOperating});
        parameters.append({s.code, 0, 0, "N", 2, "S"});
        for (int p = 1; p <= pdvsPerStore; ++p) {
            // One SAT device per PDV. The same satDevice() code goes into the PDV's row below,
            // which ties the two together.
            sats.append({Catalogue::satDevice(s.code, p), Catalogue::satSerial(s.code, p), s.code});
            // The number is padded to three digits: PDV 7 becomes "PDV 007".
            pdvs.append({s.code, p, QStringLiteral("PDV %1").arg(p, 3, 10, QChar('0')), "S", "N", 0,
                         Catalogue::satDevice(s.code, p), "N"});
        }
        for (const Catalogue::PaymentMethod& m : m_catalogue.paymentMethods()) {
            // Only cards and cheques get a bank and an account; the other kinds store nulls. The
            // account text is derived from the store code, so it differs between stores: store 1
            // gives "01001-5/007919-7".
            const bool deposits = m.kind == Catalogue::PaymentKind::Card || m.kind == Catalogue::PaymentKind::Cheque;
            storeMethods.append(
                {m.entity, s.code, QStringLiteral("%1").arg(m.key, 2, 10, QChar('0')), m.condition, m.conditionValue,
                 m.baseDay, m.synthetic ? "S" : "N", deposits ? QVariant(341) : nullInt(),
                 deposits ? QVariant(QStringLiteral("0%1-5/00%2-7").arg(s.code + 1000).arg(s.code * 7919)) : nullText(),
                 m.feeBasisPoints / 100.0});
        }
        // Every customer is linked to every store of the catalogue, so 10 customers and 3 stores
        // make 30 rows.
        for (const Catalogue::Customer& c : m_catalogue.customers())
            storeCustomers.append({c.code, s.code});
    }

    QList<QVariantList> taxations;
    // Rates are held in hundredths of a percent and stored as a percentage: 1800 becomes 18.0. An
    // empty summary slot is stored as null, not as empty text.
    for (const Catalogue::Taxation& t : m_catalogue.taxations())
        taxations.append({t.code, t.description, t.fiscalCode, t.kind, t.rate / 100.0, 0.0,
                          t.summarySlot.isEmpty() ? nullText() : QVariant(t.summarySlot),
                          QStringLiteral("%1").arg(t.code, 2, 10, QChar('0'))});

    QList<QVariantList> products;
    for (const Catalogue::Product& p : m_catalogue.products())
        products.append({p.code, p.erpEan(), p.description});
    // Not part of the catalogue's products, but the company row written at the end names this code
    // as its COD_PRODUTO_DIVERSOS, so it has to exist.
    products.append({Catalogue::kMiscProduct, QStringLiteral("0000000000000"), QStringLiteral("PRODUTO DIVERSOS")});

    QList<QVariantList> banks;
    for (const Catalogue::Bank& b : m_catalogue.banks())
        banks.append({b.code, b.name});

    QList<QVariantList> conditions;
    for (const Catalogue::Condition& c : m_catalogue.conditions())
        conditions.append({c.code, c.description, c.definition});

    QList<QVariantList> methods;
    // The kind is stored as the enum's numeric value, so renumbering PaymentKind changes what the
    // ERP reads.
    for (const Catalogue::PaymentMethod& m : m_catalogue.paymentMethods())
        methods.append({m.entity, m.description, int(m.kind), "N", "N", 0.0, "S", "N",
                        m.brand.isEmpty() ? nullText() : QVariant(m.brand), m.graceDays});

    const QList<QVariantList> movementTypes = {{3, "VENDA", "S", 3},
                                               {16, "SANGRIA", "N", 16},
                                               {21, "REFORCO", "S", 21},
                                               {23, "ABERTURA DE CAIXA", "S", 23},
                                               {24, "FECHAMENTO DE CAIXA", "N", 24},
                                               {95, "CONTRA-VALE", "N", nullInt()},
                                               {99, "TROCO", "N", nullInt()}};

    QList<QVariantList> holidays;
    for (const Catalogue::Holiday& h : m_catalogue.holidays())
        holidays.append({h.day, h.month, h.description});
    QList<QVariantList> treasury;
    if (m_complete) {
        // Holidays are keyed by day and month without a year, so a row here replaces an earlier
        // one on the same date. If lastDay is the 30th of a 31-day month, three days later is the
        // 2nd of the next month; both extra holidays then share a key and the second description
        // remains.
        const QDate municipal = lastDay.addDays(3);
        holidays.append({municipal.day(), municipal.month(), QStringLiteral("FERIADO MUNICIPAL")});
        holidays.append({2, lastDay.addMonths(1).month(), QStringLiteral("ANIVERSARIO DA CIDADE")});
        // The complete profile needs at least one store in the catalogue.
        const int store = m_catalogue.stores().first().code;
        treasury.append({store, pdvsPerStore, firstDay, 1});
        // With a single PDV this row would have the same key as the one above and turn its status
        // from 1 to 0.
        if (pdvsPerStore >= 2)
            treasury.append({store, 1, firstDay, 0});
    }

    QList<QVariantList> operators;
    for (const Catalogue::Operator& o : m_catalogue.operators())
        operators.append({o.code, o.name});

    // Customers with their own condition point to this method's entity; the others get nulls in
    // those columns.
    const Catalogue::PaymentMethod& agreement = m_catalogue.paymentMethod(Catalogue::kKeyAgreement);
    QList<QVariantList> customers;
    for (const Catalogue::Customer& c : m_catalogue.customers()) {
        // The chain's home town, whichever stores this run generates: runs for different stores into one
        // ERP write the same customers.
        const Catalogue::Store& home = m_catalogue.centralOffice();
        customers.append({c.code, c.name, c.document, c.agreement,
                          c.ownCondition ? QVariant(agreement.entity) : nullInt(),
                          c.ownCondition ? QVariant(5) : nullInt(), c.ownCondition ? QVariant(8) : nullInt(),
                          c.ownCondition ? 20 : 0, c.code == Catalogue::kCashCustomer ? 0.0 : 1500.0,
                          c.company() ? "S" : "N", home.cityCode, home.state, 1, QDateTime(kRegistered, QTime(9, 0))});
    }

    // The chain stops at the first failure, so error describes that table and nothing after it
    // runs. Tables come before those that carry their codes: stores first, SAT devices before
    // PDVs, payment methods and conditions before their per-store rows, customers before their
    // store links.
    bool ok =
        upsert(QStringLiteral("TAB_LOJA"),
               {"COD_LOJA", "DES_LOJA", "DES_FANTASIA", "NUM_CGC", "COD_CIDADE", "DES_SIGLA", "MOD_ONLINE", "NUM_PDV",
                "TIPO_LOJA", "FLG_DESATIVADA", "NUM_VER_BD_R", "NUM_VER_EXE_R", "DTA_ABRE_DIA", "DTA_FECH_EST",
                "DTA_FECH_FIS", "DTA_FECH_FIN", "DTA_INI_OPER"},
               QStringLiteral("COD_LOJA"), stores, error) &&
        upsert(QStringLiteral("TAB_PARAMETRO_LOJA"),
               {"COD_LOJA", "NUM_DIA_VM", "TIPO_REDE_ONLINE", "TRUNCA_VAL_DEB_ICMS", "TIPO_INTEGRA_FRENTE",
                "FLG_CONTROLE_FISCAL"},
               QStringLiteral("COD_LOJA"), parameters, error) &&
        upsert(QStringLiteral("TAB_SAT"), {"COD_SAT", "NUM_SERIE_SAT", "COD_LOJA"}, QStringLiteral("COD_SAT"), sats,
               error) &&
        upsert(QStringLiteral("TAB_PDV"),
               {"COD_LOJA", "COD_PDVINT", "DES_PDV", "FLG_EMUSO", "FLG_CAIXA_RECEB", "TIPO_PDV", "COD_SAT", "FLG_NFCE"},
               QStringLiteral("COD_LOJA, COD_PDVINT"), pdvs, error) &&
        upsert(QStringLiteral("TAB_TRIBUTACAO"),
               {"COD_TRIBUTACAO", "DES_TRIBUTACAO", "COD_SIT_TRIBUTARIA", "TIPO_TRIBUTACAO", "VAL_ICMS",
                "VAL_REDUCAO_BASE_CALCULO", "COD_BC_MR", "COD_TRIBUTACAO_PDV"},
               QStringLiteral("COD_TRIBUTACAO"), taxations, error) &&
        upsert(QStringLiteral("TAB_PRODUTO"), {"COD_PRODUTO", "COD_EAN", "DES_PRODUTO"}, QStringLiteral("COD_PRODUTO"),
               products, error) &&
        upsert(QStringLiteral("TAB_BANCO"), {"COD_BANCO", "DES_BANCO"}, QStringLiteral("COD_BANCO"), banks, error) &&
        upsert(QStringLiteral("TAB_CONDICAO"), {"COD_CONDICAO", "DES_CONDICAO", "DES_DEFINICAO"},
               QStringLiteral("COD_CONDICAO"), conditions, error) &&
        upsert(QStringLiteral("TAB_ENTIDADE"),
               {"COD_ENTIDADE", "DES_ENTIDADE", "NUM_TIPO", "FLG_PGTO_BCO", "FLG_FINANC_LIQ", "VAL_DESCONTO",
                "FLG_CALC_VENCTO", "FLG_QUIT_AUT", "DES_BANDEIRA", "QTD_DIAS_CARENCIA"},
               QStringLiteral("COD_ENTIDADE"), methods, error) &&
        upsert(QStringLiteral("TAB_ENTIDADE_LOJA"),
               {"COD_ENTIDADE", "COD_LOJA", "DES_TECLA", "COD_CONDICAO", "NUM_CONDICAO", "NUM_DIA_BASE",
                "FLG_SINTETICO", "COD_BANCO", "DES_CC", "PER_TAXA"},
               QStringLiteral("COD_ENTIDADE, COD_LOJA"), storeMethods, error) &&
        upsert(QStringLiteral("TAB_TIPO_MOV"), {"COD_TIPO", "DES_TIPO", "STATUS_TIPO", "COD_TIPO_PDV"},
               QStringLiteral("COD_TIPO"), movementTypes, error) &&
        upsert(QStringLiteral("TAB_FERIADO"), {"NUM_DIA", "NUM_MES", "DES_FERIADO"}, QStringLiteral("NUM_DIA, NUM_MES"),
               holidays, error) &&
        upsert(QStringLiteral("TAB_OPERADOR"), {"COD_OPERADOR", "DES_OPERADOR"}, QStringLiteral("COD_OPERADOR"),
               operators, error) &&
        upsert(QStringLiteral("TAB_CLIENTE"),
               {"COD_CLIENTE", "DES_CLIENTE", "NUM_CGC", "COD_CONVENIO", "COD_ENTIDADE", "NUM_CONDICAO", "COD_CONDICAO",
                "NUM_DIA_FECHA", "VAL_LIMITE_CREDITO", "FLG_EMPRESA", "COD_CIDADE", "DES_SIGLA", "COD_STATUS_PDV",
                "DTA_CADASTRO"},
               QStringLiteral("COD_CLIENTE"), customers, error) &&
        upsert(QStringLiteral("TAB_LOJA_CLIENTE"), {"COD_CLIENTE", "COD_LOJA"}, QStringLiteral("COD_CLIENTE, COD_LOJA"),
               storeCustomers, error) &&
        upsert(QStringLiteral("TAB_TESOURARIA_STATUS"), {"COD_LOJA", "NUM_PDV", "DTA_MOV", "TIPO_STATUS"},
               QStringLiteral("COD_LOJA, NUM_PDV, DTA_MOV"), treasury, error) &&
        upsert(QStringLiteral("TAB_PARAMETRO_EMPRESA"),
               {"COD_EMPRESA", "COD_PARCEIRO", "FLG_INSERE_PROD_DIVERSOS", "COD_PRODUTO_DIVERSOS"},
               QStringLiteral("COD_EMPRESA"), {{1, Catalogue::kCashCustomer, "S", Catalogue::kMiscProduct}}, error) &&
        (!m_complete || replaceReposts(firstDay, lastDay, error));

    // A failed commit also clears ok, so it goes through the same rollback as a failed upsert. The
    // error text is taken before the rollback can replace it.
    if (ok && !m_db.commit()) {
        if (error)
            *error = m_db.lastError().text();
        ok = false;
    }
    if (!ok)
        m_db.rollback();
    return ok;
}

// Relies on the transaction opened by write(), so the delete and the new rows take effect
// together. Both end days are included, and completed reposts in the range are deleted as well as
// open ones. With nothing scheduled, only the delete has an effect.
bool ErpMasterWriter::replaceReposts(const QDate& firstDay, const QDate& lastDay, QString* error) {
    // Store codes are integers and are joined straight into the SQL; the dates are bound. An empty
    // catalogue would give "IN ()", which the database rejects.
    QStringList codes;
    for (const Catalogue::Store& s : m_catalogue.stores())
        codes.append(QString::number(s.code));
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM TAB_FRENTE_REPROC WHERE COD_LOJA IN (%1) AND DTA_CUPOM BETWEEN ? AND ?")
                  .arg(codes.join(QStringLiteral(", "))));
    q.addBindValue(firstDay);
    q.addBindValue(lastDay);
    if (!q.exec()) {
        if (error)
            *error = QStringLiteral("TAB_FRENTE_REPROC: %1").arg(q.lastError().text());
        return false;
    }
    // Scheduled on the morning after the day, as the ERP's users do when they find a coupon to post again.
    QList<QVariantList> rows;
    // The kind is part of the key, so one coupon can be scheduled once per kind.
    // scheduledReposts() gives kind 0 to a sale cancelled after midnight and kind 1 to one
    // cancelled the same day.
    for (const MovementGenerator::ScheduledRepost& r : std::as_const(m_reposts))
        rows.append({r.coupon, r.day, r.pdv, r.store, r.kind, QDateTime(r.day.addDays(1), QTime(8, 0)), "N"});
    return upsert(QStringLiteral("TAB_FRENTE_REPROC"),
                  {"NUM_CUPOM", "DTA_CUPOM", "NUM_PDV", "COD_LOJA", "TIPO_REPROC", "DTA_INCLUSAO", "FLG_CONCLUIDO"},
                  QStringLiteral("COD_LOJA, NUM_PDV, DTA_CUPOM, NUM_CUPOM, TIPO_REPROC"), rows, error);
}

// Uses the same key and status 1 as write(), so it turns an open row into a conferred one, or
// inserts the row if there is none. It opens no transaction; unless the caller has one open, the
// change is committed at once and other connections can see it.
bool ErpMasterWriter::conferTreasury(int store, int pdv, const QDate& day, QString* error) {
    return upsert(QStringLiteral("TAB_TESOURARIA_STATUS"), {"COD_LOJA", "NUM_PDV", "DTA_MOV", "TIPO_STATUS"},
                  QStringLiteral("COD_LOJA, NUM_PDV, DTA_MOV"), {{store, pdv, day, 1}}, error);
}

// Clears the stores' postings for all days, not just the generated ones. Two tables are filtered
// further: TAB_FLUXO loses only rows flagged as read from sales, and TAB_MR only those not yet
// conferred. Treasury status and scheduled reposts are left alone.
bool ErpMasterWriter::resetPostings(QString* error) {
    QStringList codes;
    for (const Catalogue::Store& s : m_catalogue.stores())
        codes.append(QString::number(s.code));
    // Stores 1 and 2 give "1, 2", which replaces %1 in each statement below.
    const QString in = codes.join(QStringLiteral(", "));
    // Receivables first: their delete trigger updates the payment lines that go next.
    const QStringList deletes = {
        QStringLiteral("DELETE FROM TAB_FLUXO WHERE FLG_LEITURA_VDA = 'S' AND COD_LOJA IN (%1)"),
        QStringLiteral("DELETE FROM TAB_CUPOM_PDV WHERE COD_LOJA IN (%1)"),
        QStringLiteral("DELETE FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA IN (%1)"),
        QStringLiteral("DELETE FROM TAB_CAIXA_MOV_TEMP WHERE COD_LOJA IN (%1)"),
        QStringLiteral("DELETE FROM TAB_PRODUTO_PDV WHERE COD_LOJA IN (%1)"),
        QStringLiteral("DELETE FROM TAB_ESTOQUE WHERE COD_LOJA IN (%1)"),
        QStringLiteral("DELETE FROM TAB_SEQ_CUPOM WHERE COD_LOJA IN (%1)"),
        QStringLiteral("DELETE FROM TAB_CUPOM_CANCELADO WHERE COD_LOJA IN (%1)"),
        QStringLiteral("DELETE FROM TAB_LOG_VENDA WHERE COD_LOJA IN (%1)"),
        QStringLiteral("DELETE FROM TAB_MR WHERE FLG_CONFERIDO = 'N' AND COD_LOJA IN (%1)"),
    };
    // All the deletes succeed or none do, so a failure halfway cannot leave coupons without their
    // payment lines.
    if (!m_db.transaction()) {
        if (error)
            *error = m_db.lastError().text();
        return false;
    }
    // Runs in list order, which the trigger mentioned above depends on. The error is read before
    // the rollback, and the early return must roll back itself because no shared exit follows.
    for (const QString& d : deletes) {
        QSqlQuery q(m_db);
        if (!q.exec(d.arg(in))) {
            if (error)
                *error = q.lastError().text();
            m_db.rollback();
            return false;
        }
    }
    if (!m_db.commit()) {
        if (error)
            *error = m_db.lastError().text();
        m_db.rollback();
        return false;
    }
    return true;
}
