/*
 * Appends the statements of each transaction, with their values, to the file named by an
 * environment variable, and reads such a file back. append() and load() must handle the same
 * fields in the same order and stream version. Threads share one file handle and one failure flag
 * under a lock; once an open or write fails, recording stops for the rest of the process and the
 * caller is not told.
 */
#include "db/WriteRecording.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QMutex>

#include <cstdio>

namespace {

// Each transaction is one block: a mark, its target, its number of statements, then each statement's text
// and values, in a fixed stream version so that a reader of another Qt version reads the same.
constexpr quint32 kMark = 0x56525754; // "VRWT"
constexpr QDataStream::Version kVersion = QDataStream::Qt_6_0;

// Read once, at the first call: changing the variable later has no effect.
const QString& recordingPath() {
    static const QString path = qEnvironmentVariable("VARNO_RECORD_WRITES");
    return path;
}

QMutex g_lock;
QFile* g_file = nullptr; // opened at the first transaction; lives as long as the process
bool g_broken = false;

} // namespace

bool WriteRecording::active() {
    return !recordingPath().isEmpty();
}

void WriteRecording::append(Target target, const QList<Statement>& statements) {
    const QString& path = recordingPath();
    if (path.isEmpty() || statements.isEmpty())
        return;
    // Serialised in memory before the lock is taken, so threads wait only for the write itself and
    // blocks never interleave.
    QByteArray block;
    {
        QDataStream out(&block, QIODevice::WriteOnly);
        out.setVersion(kVersion);
        out << kMark << quint8(target) << quint32(statements.size());
        for (const Statement& s : statements)
            out << s.sql << s.values;
    }
    const QMutexLocker guard(&g_lock);
    if (g_broken)
        return;
    if (!g_file) {
        g_file = new QFile(path);
        if (!g_file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            std::fprintf(stderr, "VARNO_RECORD_WRITES: não foi possível gravar em %s: %s\n", qPrintable(path),
                         qPrintable(g_file->errorString()));
            g_broken = true;
            return;
        }
    }
    // Flushed per block, so a finished transaction does not sit in the process's buffer. Stopping
    // after a short write keeps later blocks from landing behind a truncated one, where load()
    // could not find them.
    if (g_file->write(block) != block.size() || !g_file->flush()) {
        std::fprintf(stderr, "VARNO_RECORD_WRITES: gravação interrompida em %s: %s\n", qPrintable(path),
                     qPrintable(g_file->errorString()));
        g_broken = true;
    }
}

// On failure the list still holds the transactions read before the bad one; with two read, the
// message names transaction 3.
bool WriteRecording::load(const QString& path, QList<Transaction>* transactions, QString* error) {
    transactions->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QDataStream in(&file);
    in.setVersion(kVersion);
    while (!in.atEnd()) {
        quint32 mark = 0, count = 0;
        quint8 target = 0;
        in >> mark >> target >> count;
        if (in.status() != QDataStream::Ok || mark != kMark ||
            (target != quint8(Target::Erp) && target != quint8(Target::PointOfSale))) {
            *error = QStringLiteral("%1: não é uma gravação de instruções (transação %2)")
                         .arg(path)
                         .arg(transactions->size() + 1);
            return false;
        }
        Transaction t;
        t.target = Target(target);
        // The status test ends the loop at the first failed read, so a damaged count cannot keep
        // it appending empty statements.
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            Statement s;
            in >> s.sql >> s.values;
            t.statements << s;
        }
        if (in.status() != QDataStream::Ok) {
            *error = QStringLiteral("%1: transação %2 incompleta").arg(path).arg(transactions->size() + 1);
            return false;
        }
        *transactions << t;
    }
    return true;
}
