#include "db/DbConnection.h"

#include "db/FirebirdReads.h"
#include "db/FirebirdShutdown.h"
#include "db/FirebirdUnit.h"
#include "db/LockWaitGuard.h"
#include "db/PlainDateTime.h"
#include "db/WriteRecording.h"
#include "process/ClosingSignals.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// The number a fault point's variable names, 0 (off) without one. Each is read once, at start: with the
// variable absent every check is one compare.
long long faultNumber(const char* name) {
    bool ok = false;
    const long long n = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

// Fault injection for the kill sweep (tests/faults): with VARNO_FAULT_EXIT_AFTER_WRITES=n in the environment
// the process ends at once, as a kill would (no clean-up, no rollback, exit status 86), right after its
// n-th committed write on any connection: a statement that changes data, run outside a transaction, or the
// commit of a transaction that ran one.
const long long kExitAfterWrites = faultNumber("VARNO_FAULT_EXIT_AFTER_WRITES");
std::atomic<long long> g_committedWrites{0};

// Fault injection for the refusal sweep: VARNO_FAULT_REFUSE_ERP_WRITE=n makes the n-th statement that changes
// data on an ERP connection fail as the database would refuse it; VARNO_FAULT_FAIL_POS_READ=n does the same to
// the n-th select on a point-of-sale connection. Each fails once; the process goes on.
const long long kRefuseErpWrite = faultNumber("VARNO_FAULT_REFUSE_ERP_WRITE");
const long long kFailPosRead = faultNumber("VARNO_FAULT_FAIL_POS_READ");
std::atomic<long long> g_erpWrites{0};
std::atomic<long long> g_posReads{0};

// The bench's record of committed writes (WriteRecording): on only when VARNO_RECORD_WRITES names a file.
const bool kRecordWrites = WriteRecording::active();

// With VARNO_ERP_UNIT_QIBASE=1 a unit of work on Firebird runs in QIBASE's own transaction, its statements
// prepared again for every unit, as before the client API ran it.
const bool kUnitThroughQibase = qEnvironmentVariableIntValue("VARNO_ERP_UNIT_QIBASE") == 1;

bool changesData(const QString& sql) {
    const QString head = sql.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
    return !head.isEmpty() && head != QLatin1String("SELECT") && head != QLatin1String("WITH");
}

// The table a statement writes or reads first, for a message.
QString tabelaDe(const QString& sql) {
    static const QRegularExpression re(QStringLiteral("\\b(?:INTO|UPDATE|FROM)\\s+([A-Za-z_$][A-Za-z0-9_$]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql);
    return m.hasMatch() ? m.captured(1).toUpper() : QStringLiteral("(tabela desconhecida)");
}

void writeCommitted() {
    if (g_committedWrites.fetch_add(1) + 1 == kExitAfterWrites) {
        std::fputs("VARNO_FAULT_EXIT_AFTER_WRITES: encerrado após a gravação confirmada de número indicado\n", stderr);
        std::fflush(stderr);
        std::_Exit(86);
    }
}

} // namespace

DbConnection::DbConnection(const QString& connectionName, Role role)
    : m_name(connectionName), m_role(role), m_reads(std::make_unique<FirebirdReads>()),
      m_unit(std::make_unique<FirebirdUnit>(connectionName)) {}

DbConnection::~DbConnection() {
    releaseReads();
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

QSqlDatabase DbConnection::database() const {
    return QSqlDatabase::database(m_name, false);
}

void DbConnection::releaseReads() {
    if (m_reads)
        m_reads->release();
    m_keptReads.clear();
    if (m_unit)
        m_unit->release();
    m_native = false;
}

quint64 DbConnection::preparedStatements() const {
    return m_prepares + m_unit->prepares();
}

bool DbConnection::setDriver(const QString& qtDriver) {
    releaseReads();
    if (QSqlDatabase::contains(m_name)) {
        if (database().driverName() == qtDriver) {
            close();
            return true;
        }
        close();
        QSqlDatabase::removeDatabase(m_name);
    }
    if (!QSqlDatabase::isDriverAvailable(qtDriver))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(qtDriver, m_name);
    // Numeric columns are read as text, not as a driver's binary type. The MySQL driver gives the exact
    // decimal text; QIBASE gives the shortest text of the value's double, which for a large amount can carry
    // a binary tail (1234567.89 reads as "1234567.8900000001"): round ERP amounts read back to their scale.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return db.isValid();
}

QString DbConnection::driverName() const {
    return QSqlDatabase::contains(m_name) ? database().driverName() : QString();
}

bool DbConnection::open(QString* error) {
    if (!QSqlDatabase::contains(m_name)) {
        if (error)
            *error = QStringLiteral("Conexão %1 sem driver configurado.").arg(m_name);
        return false;
    }
    // Opening an open connection closes it first.
    releaseReads();
    QSqlDatabase db = database();
    m_inTransaction = false;
    m_stepActive = false;
    m_stepOpen = false;
    m_recorded.clear();
    if (m_inUnit) // the unit's transaction died with the connection
        noteUnitFailure(QStringLiteral("Conexão %1 reaberta no meio da transação.").arg(m_name));
    if (db.driverName() == QLatin1String("QIBASE") && ClosingSignals::active())
        declineFirebirdShutdownOnSignals();
    const bool opened = db.open();
    // A client library may have put its own SIGTERM/SIGINT handlers in place while attaching (the Firebird
    // client does at its first attach): the program's closing sequence has to keep them.
    ClosingSignals::reinstall();
    if (opened) {
        ++m_openSerial;
        return true;
    }
    if (error)
        *error = errorText(db.lastError());
    return false;
}

bool DbConnection::isOpen() const {
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

void DbConnection::close() {
    releaseReads();
    m_inTransaction = false;
    m_stepActive = false;
    m_stepOpen = false;
    m_recorded.clear();
    if (m_inUnit)
        noteUnitFailure(QStringLiteral("Conexão %1 fechada no meio da transação.").arg(m_name));
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = database();
        if (db.isOpen())
            db.close();
    }
}

bool DbConnection::nativeFirebird() const {
    return !kUnitThroughQibase && FirebirdUnit::available() && driverName() == QLatin1String("QIBASE");
}

QSqlQuery DbConnection::newQuery() const {
    return queryFor(m_native);
}

QSqlQuery DbConnection::queryFor(bool native) const {
    QSqlQuery query(native ? m_unit->database() : database());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return query;
}

bool DbConnection::prepare(QSqlQuery& query, const QStringList& lines) const {
    return prepare(query, lines.join(QLatin1Char('\n')));
}

bool DbConnection::prepare(QSqlQuery& query, const QString& sql) const {
    // A query runs where it is prepared: in the unit's transaction while the client API runs one, else on
    // the driver's own. A select outside any transaction goes to the client API's read transaction too:
    // through QIBASE each would start and commit a transaction of its own on the server. One made for the
    // other side is replaced by a fresh one.
    QSqlError semAnexo;
    const bool native =
        m_native || (!m_inTransaction && nativeFirebird() && m_unit->attach(database(), m_openSerial, &semAnexo));
    if (native != m_unit->owns(query))
        query = queryFor(native);
    if (!native) // the client API counts its own, which it prepares once per text
        ++m_prepares;
    // Firebird prepares on the server: a lost connection shows here first.
    const bool ok = query.prepare(sql);
    // Outside a unit the client API runs selects only: a write, or a select it cannot read (a blob
    // column), goes to the driver.
    if (native && !m_native && (ok ? !query.isSelect() : FirebirdUnit::cannotRun(query.lastError()))) {
        query = queryFor(false);
        ++m_prepares;
        if (query.prepare(sql))
            return true;
    } else if (ok) {
        return true;
    }
    noteFailure(query.lastError());
    if (m_inUnit)
        noteUnitFailure(errorText(query.lastError()));
    return false;
}

bool DbConnection::injectFault(QSqlQuery& query) {
    if (m_role == Role::Erp && kRefuseErpWrite != 0) {
        if (!changesData(query.lastQuery()) || g_erpWrites.fetch_add(1) + 1 != kRefuseErpWrite)
            return false;
    } else if (m_role == Role::PointOfSale && kFailPosRead != 0) {
        if (changesData(query.lastQuery()) || g_posReads.fetch_add(1) + 1 != kFailPosRead)
            return false;
    } else {
        return false;
    }
    std::fprintf(stderr, "VARNO_FAULT: instrução recusada de propósito em %s\n", qPrintable(m_name));
    // The database itself refuses it, so that the caller meets a real error of its driver.
    if (query.prepare(QStringLiteral("SELECT VARNO_FALHA_INJETADA FROM VARNO_FALHA_INJETADA")))
        query.exec();
    return true;
}

bool DbConnection::exec(QSqlQuery& query) {
    if (m_native && !m_unit->owns(query))
        return refuseOutsideUnit(query);
    if (!m_native && m_unit->owns(query)) {
        // A select prepared outside any transaction: in a step's transaction of the driver's it runs there
        // (it must see that transaction's writes); outside one, on the attachment open now.
        // What fails here fails again as the statement runs, and is counted there.
        QSqlError semAnexo;
        if (m_inTransaction)
            moveToDriver(query);
        else
            m_unit->attach(database(), m_openSerial, &semAnexo);
    }
    if (m_stepOpen && !m_stepActive && changesData(query.lastQuery())) {
        if (!savepoint(false))
            return false;
        m_stepActive = true;
    }
    ++m_statements;
    const bool limita = m_inUnit && m_lockWaitMs > 0;
    if (limita) {
        if (!m_lockGuard)
            m_lockGuard = std::make_unique<LockWaitGuard>();
        m_lockGuard->arm(database(), m_lockWaitMs);
    }
    const bool ok = (kRefuseErpWrite == 0 && kFailPosRead == 0) || !injectFault(query) ? query.exec() : false;
    const bool cortada = limita && m_lockGuard->disarm() && !ok;
    if (!ok) {
        noteFailure(query.lastError());
        if (cortada)
            noteUnitFailure(QStringLiteral("Registro de %1 bloqueado por outra transação por mais de %2 s; o cupom "
                                           "fica pendente para a próxima execução. %3")
                                .arg(tabelaDe(query.lastQuery()))
                                .arg(m_lockWaitMs / 1000.0, 0, 'g', 3)
                                .arg(errorText(query.lastError())));
        else if (m_inUnit)
            noteUnitFailure(errorText(query.lastError()));
    } else if (m_inUnit) {
        m_failuresSinceSuccess = 0;
    }
    if (ok && kExitAfterWrites != 0 && changesData(query.lastQuery())) {
        if (m_inTransaction)
            m_transactionWrote = true;
        else
            writeCommitted();
    }
    if (kRecordWrites && ok)
        recordWrite(query);
    if (m_monitor)
        monitor(query.lastQuery(), query.boundValues(), ok, query.lastError());
    return ok;
}

bool DbConnection::moveToDriver(QSqlQuery& query) {
    const QString sql = query.lastQuery();
    const QVariantList values = query.boundValues();
    query = queryFor(false);
    ++m_prepares;
    if (!query.prepare(sql))
        return false;
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
    return true;
}

bool DbConnection::refuseOutsideUnit(const QSqlQuery& query) {
    // Prepared on QIBASE, it would run in a transaction of its own and commit apart from the coupon.
    ++m_statements;
    const QSqlError erro(QStringLiteral("Instrução preparada fora da transação do cupom; não executada"),
                         query.lastQuery().simplified(), QSqlError::StatementError);
    noteFailure(erro);
    noteUnitFailure(errorText(erro));
    if (m_monitor)
        monitor(query.lastQuery(), query.boundValues(), false, erro);
    return false;
}

void DbConnection::recordWrite(const QSqlQuery& query) {
    if (m_role == Role::Other || !changesData(query.lastQuery()))
        return;
    WriteRecording::Statement statement{query.lastQuery(), query.boundValues()};
    if (m_inTransaction)
        m_recorded << std::move(statement);
    else
        WriteRecording::append(recordingTarget(), {std::move(statement)});
}

WriteRecording::Target DbConnection::recordingTarget() const {
    return m_role == Role::PointOfSale ? WriteRecording::Target::PointOfSale : WriteRecording::Target::Erp;
}

void DbConnection::monitor(const QString& sql, const QVariantList& values, bool ok, const QSqlError& error) {
    StatementEvent ev;
    ev.connectionName = m_name;
    ev.sql = sql;
    ev.boundValues = values;
    ev.ok = ok;
    if (!ok)
        ev.error = errorText(error);
    m_monitor(ev);
}

QString DbConnection::valuesKey(const QVariantMap& values) {
    QString chave;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        chave += QLatin1Char('\x1f') + it.key() + QLatin1Char('=') + QString::number(it.value().typeId()) +
                 QLatin1Char(':') + (it.value().isNull() ? QStringLiteral("<null>") : it.value().toString());
    return chave;
}

bool DbConnection::readForTransaction(const QString& sql, const QVariantMap& values, QList<QSqlRecord>* rows,
                                      QSqlError* error) {
    if (!m_inTransaction)
        return read(sql, values, rows, error);
    if (m_transactionRowsSerial != m_transactionSerial) {
        m_transactionRows.clear();
        m_transactionRowsSerial = m_transactionSerial;
    }
    const QString chave = sql + valuesKey(values);
    const auto achado = m_transactionRows.constFind(chave);
    if (achado != m_transactionRows.cend()) {
        *rows = *achado;
        return true;
    }
    if (!read(sql, values, rows, error))
        return false;
    m_transactionRows.insert(chave, *rows);
    return true;
}

bool DbConnection::read(const QString& sql, const QVariantMap& values, QList<QSqlRecord>* rows, QSqlError* error) {
    rows->clear();
    // With the client API running units, a read outside them goes to its read transaction (prepare()); with
    // QIBASE running them, to FirebirdReads.
    const bool nativa = nativeFirebird();
    if (!m_inTransaction && isOpen() && !nativa) {
        QVariantList bound;
        QSqlError erro;
        const auto outcome = m_reads->read(database(), m_openSerial, sql, values, rows, &bound, &erro);
        if (outcome != FirebirdReads::Outcome::NotHandled) {
            const bool ok = outcome == FirebirdReads::Outcome::Done;
            ++m_statements;
            if (!ok) {
                noteFailure(erro);
                *error = erro;
            }
            if (m_monitor)
                monitor(sql, bound, ok, erro);
            return ok;
        }
    }
    // A select stays prepared for the next read on this open connection: outside Firebird a prepared select
    // reads afresh on every run. On Firebird (inside an explicit transaction, or a statement the read
    // channel leaves alone) it is prepared for the call only, as a kept one would hold its transaction.
    // Inside a unit of work a Firebird select is kept for the unit's transaction, whose statements the
    // coupon's steps run again line after line; so is one of the client API's read transaction.
    const bool qibase = driverName() == QLatin1String("QIBASE");
    const bool guarda = !qibase || m_inUnit || (nativa && !m_inTransaction);
    if (qibase && m_inUnit && m_keptReadsTransaction != m_transactionSerial) {
        m_keptReads.clear();
        m_keptReadsTransaction = m_transactionSerial;
    }
    std::shared_ptr<QSqlQuery> query = guarda ? m_keptReads.value(sql) : nullptr;
    if (!query) {
        query = std::make_shared<QSqlQuery>(newQuery());
        if (!prepare(*query, sql)) {
            // A refused select counts as a statement that failed, as a refused run would.
            *error = query->lastError();
            ++m_statements;
            if (m_monitor)
                monitor(sql, {}, false, *error);
            return false;
        }
        if (guarda && (!qibase || m_inUnit || m_unit->owns(*query))) {
            if (m_keptReads.size() >= 256) // the program's own texts are a few dozen
                m_keptReads.clear();
            m_keptReads.insert(sql, query);
        }
    }
    // No value of the previous read survives: a placeholder left out is null, as on a fresh query.
    const qsizetype marcadores = query->boundValues().size();
    for (qsizetype i = 0; i < marcadores; ++i)
        query->bindValue(int(i), QVariant());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query->bindValue(it.key(), it.value());
    const bool ok = exec(*query);
    if (ok) {
        appendRows(*query, rows);
    } else {
        *error = query->lastError();
        m_keptReads.remove(sql); // prepared anew next time
    }
    query->finish();
    return ok;
}

void DbConnection::appendRows(QSqlQuery& query, QList<QSqlRecord>* rows) {
    // query.record() asks the driver for the columns' names and types again on every row; they do not change
    // from row to row, so each row is a copy of the first one's layout with the row's values.
    // A date and time that the local clock skipped comes from the driver as an invalid local QDateTime:
    // it is kept as the same reading at a fixed offset (PlainDateTime).
    if (!query.next())
        return;
    QSqlRecord layout = query.record();
    const int columns = layout.count();
    QList<int> dateTimes;
    for (int i = 0; i < columns; ++i)
        if (layout.field(i).metaType().id() == QMetaType::QDateTime)
            dateTimes << i;
    auto plain = [&](QSqlRecord& row) {
        for (int i : std::as_const(dateTimes)) {
            const QDateTime lido = row.value(i).toDateTime();
            if (!lido.isValid() && PlainDateTime::valid(lido).isValid())
                row.setValue(i, PlainDateTime::valid(lido));
        }
    };
    plain(layout);
    rows->append(layout);
    while (query.next()) {
        QSqlRecord row = layout;
        for (int i = 0; i < columns; ++i)
            row.setValue(i, query.value(i));
        plain(row);
        rows->append(std::move(row));
    }
}

bool DbConnection::execWrite(QSqlQuery& query) {
    const bool ok = exec(query);
    if (!ok && m_inTransaction)
        rollbackIfActive();
    return ok;
}

bool DbConnection::startTransactionIfNone() {
    if (m_inUnit) {
        // The savepoint is set by the step's first write (exec): a step that only reads costs no statement.
        m_stepOpen = true;
        return true;
    }
    if (m_inTransaction)
        return true;
    QSqlDatabase db = database();
    if (!db.transaction()) {
        m_transactionError = db.lastError();
        noteFailure(m_transactionError);
        return false;
    }
    m_inTransaction = true;
    ++m_transactionSerial;
    m_transactionWrote = false;
    m_recorded.clear();
    return true;
}

// A step's savepoint: set (rollback false) or gone back to. SQL Server names them its own way.
bool DbConnection::savepoint(bool rollback) {
    const bool mssql = driverName() == QLatin1String("QODBC");
    const QString sql =
        rollback ? (mssql ? QStringLiteral("ROLLBACK TRANSACTION VARNO_ETAPA")
                          : QStringLiteral("ROLLBACK TO SAVEPOINT VARNO_ETAPA"))
                 : (mssql ? QStringLiteral("SAVE TRANSACTION VARNO_ETAPA") : QStringLiteral("SAVEPOINT VARNO_ETAPA"));
    QSqlQuery query = newQuery();
    if (query.exec(sql)) {
        // What the savepoint undoes is not committed: the record goes back with it.
        if (rollback)
            m_recorded.resize(std::min(m_recordedAtSavepoint, m_recorded.size()));
        else
            m_recordedAtSavepoint = m_recorded.size();
        return true;
    }
    noteFailure(query.lastError());
    noteUnitFailure(errorText(query.lastError()));
    return false;
}

void DbConnection::noteUnitFailure(const QString& reason) const {
    m_unitFailures << (reason.isEmpty() ? QStringLiteral("Falha sem texto do banco de dados.") : reason);
    ++m_failuresSinceSuccess;
}

void DbConnection::acceptRefusal() {
    acceptRefusalsSince(std::max<qsizetype>(0, m_unitFailures.size() - m_failuresSinceSuccess));
}

void DbConnection::acceptRefusalsSince(qsizetype mark) {
    if (mark >= 0 && mark < m_unitFailures.size())
        m_unitFailures.resize(mark);
    m_failuresSinceSuccess = 0;
}

bool DbConnection::beginUnit(QString* error) {
    m_unitFailures.clear();
    m_failuresSinceSuccess = 0;
    m_stepActive = false;
    m_stepOpen = false;
    // A step's transaction left open outside a unit would be taken into it: it is ended first.
    if (m_inTransaction && !commitIfActive()) {
        if (error)
            *error = errorText(m_transactionError);
        return false;
    }
    if (nativeFirebird()) {
        QSqlError erro;
        if (!m_unit->begin(database(), m_openSerial, &erro)) {
            noteFailure(erro);
            if (error)
                *error = errorText(erro);
            return false;
        }
        m_native = true;
        m_inTransaction = true;
        ++m_transactionSerial;
        m_transactionWrote = false;
        m_recorded.clear();
    } else if (!startTransactionIfNone()) {
        if (error)
            *error = errorText(m_transactionError);
        return false;
    }
    m_inUnit = true;
    return true;
}

DbConnection::UnitEnd DbConnection::endUnit(bool commit, QString* error) {
    if (!m_inUnit)
        return UnitEnd::RolledBack;
    m_inUnit = false;
    m_stepActive = false;
    m_stepOpen = false;
    m_failuresSinceSuccess = 0;
    const bool confirma = commit && m_unitFailures.isEmpty();
    if (!m_inTransaction) { // the connection was reopened or closed under the unit
        if (error)
            *error = unitFailure();
        return UnitEnd::Failed;
    }
    if (confirma ? commitIfActive() : rollbackIfActive())
        return confirma ? UnitEnd::Committed : UnitEnd::RolledBack;
    if (error)
        *error = errorText(m_transactionError);
    return UnitEnd::Failed;
}

bool DbConnection::commitIfActive() {
    if (m_inUnit) {
        m_stepActive = false; // the savepoint stays until the next one replaces it
        m_stepOpen = false;
        return true;
    }
    if (!m_inTransaction)
        return true;
    m_inTransaction = false;
    if (endTransaction(true)) {
        if (kRecordWrites)
            WriteRecording::append(recordingTarget(), std::exchange(m_recorded, {}));
        if (m_transactionWrote)
            writeCommitted();
        m_transactionWrote = false;
        return true;
    }
    m_recorded.clear();
    return false;
}

bool DbConnection::rollbackIfActive() {
    if (m_inUnit) {
        // The step gives up what it wrote; unless it names the refusal final, the coupon fails with it.
        const bool desfeito = !m_stepActive || savepoint(true);
        m_stepActive = false;
        m_stepOpen = false;
        if (m_failuresSinceSuccess == 0)
            noteUnitFailure(QStringLiteral("Etapa desfeita na transação do cupom."));
        return desfeito;
    }
    if (!m_inTransaction)
        return true;
    m_inTransaction = false;
    m_recorded.clear();
    return endTransaction(false);
}

bool DbConnection::endTransaction(bool commit) {
    bool ok = false;
    if (std::exchange(m_native, false)) {
        ok = commit ? m_unit->commit(&m_transactionError) : m_unit->rollback(&m_transactionError);
    } else {
        QSqlDatabase db = database();
        ok = commit ? db.commit() : db.rollback();
        if (!ok)
            m_transactionError = db.lastError();
    }
    if (!ok)
        noteFailure(m_transactionError);
    return ok;
}

void DbConnection::noteFailure(const QSqlError& error) const {
    ++m_failedStatements;
    // A statement run on a connection that is not open (closed by a failed reconnection) counts too.
    if (!isOpen() || isConnectionLoss(error))
        ++m_connectionFailures;
}

bool DbConnection::isConnectionLoss(const QSqlError& error) {
    const QString code = error.nativeErrorCode().trimmed();
    // MySQL/MariaDB client and server codes: cannot connect (2002, 2003), server gone away (2006), lost
    // during a query (2013), connection dead (2055), server shutting down (1053), connection killed (1927),
    // disconnected for inactivity (4031).
    static const QStringList mysql{QStringLiteral("2002"), QStringLiteral("2003"), QStringLiteral("2006"),
                                   QStringLiteral("2013"), QStringLiteral("2055"), QStringLiteral("1053"),
                                   QStringLiteral("1927"), QStringLiteral("4031")};
    // Firebird reports SQLCODE -902 for network failures, a shut-down connection or database and other
    // failures of the server itself rather than of the statement.
    if (mysql.contains(code) || code == QLatin1String("-902"))
        return true;
    // ODBC communication-link states (SQL Server) and Oracle's end-of-channel errors come inside the text.
    const QString text =
        error.nativeErrorCode() + QLatin1Char(' ') + error.databaseText() + QLatin1Char(' ') + error.driverText();
    static const QStringList marcas{QStringLiteral("08S01"),
                                    QStringLiteral("08001"),
                                    QStringLiteral("08003"),
                                    QStringLiteral("08007"),
                                    QStringLiteral("ORA-03113"),
                                    QStringLiteral("ORA-03114"),
                                    QStringLiteral("ORA-03135"),
                                    QStringLiteral("connection shutdown"),
                                    QStringLiteral("connection lost"),
                                    QStringLiteral("Error reading data from the connection"),
                                    QStringLiteral("Error writing data to the connection"),
                                    QStringLiteral("server has gone away"),
                                    QStringLiteral("Lost connection to")};
    for (const QString& marca : marcas)
        if (text.contains(marca, Qt::CaseInsensitive))
            return true;
    return false;
}

QString DbConnection::errorText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty())
        text = driver;
    else if (!driver.isEmpty() && !text.contains(driver))
        text = driver + QStringLiteral(": ") + text;
    return text;
}
