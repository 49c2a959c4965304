/*
 * Takes in trace points, remembers the newest one for later error reports and, in debug mode,
 * turns it into a dated line for the view and, if asked, a text file. In step mode the reporting
 * thread then blocks on a condition variable until another thread advances it or switches step
 * mode off. The switches are atomics written under the wait mutex, while the last point's text and
 * its unbuilt remainder have no lock and stay with the reporting thread. Separately, it formats
 * database statements into monitor lines with password values masked.
 */
#include "log/DebugTrace.h"

#include "db/SqlPlaceholders.h"
#include "view/SyncView.h"

#include <QFile>
#include <QLocale>
#include <QStringList>
#include <QTextStream>

#include <chrono>

namespace {

// The waiting thread looks at the switches at least this often, even if a wake-up were lost.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);

// Placeholder names of a statement (without their colon) in order of appearance, one entry per
// occurrence, as the driver binds them. `positional` counts the "?" placeholders.
QStringList placeholderNames(const QString& sql, int* positional) {
    QStringList names;
    for (const SqlPlaceholders::Occurrence& o : SqlPlaceholders::occurrences(sql))
        names << o.name.mid(1);
    *positional = SqlPlaceholders::positionalCount(sql);
    return names;
}

// Matches anywhere in the text and in either case, so it serves both for one placeholder name,
// such as NOVA_SENHA, and for a whole statement.
bool nomeDeSenha(const QString& text) {
    const QString upper = text.toUpper();
    return upper.contains(QStringLiteral("SENHA")) || upper.contains(QStringLiteral("PASSWORD"));
}

QString valorMonitor(const QVariant& value) {
    // Tested before the type, because a null variant can still carry one: a null string would
    // otherwise show as '' and look like an empty text.
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::QString:
        return QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QByteArray:
        return QStringLiteral("<%1 bytes>").arg(value.toByteArray().size());
    default:
        return value.toString();
    }
}

} // namespace

void DebugTrace::setModoDepuracao(bool ativo, bool arquivo, bool passoAPasso) {
    {
        // Stored under the mutex so that a change can't fall between the waiting thread's test of
        // its condition and its sleep, where the notification would go unheard.
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_modoDepuracao.store(ativo);
        m_depuraArquivo.store(ativo && arquivo);
        m_passoAPasso.store(ativo && passoAPasso);
    }
    m_waitCondition.notify_all();
}

void DebugTrace::avancar() {
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_avancar.store(true);
    }
    m_waitCondition.notify_all();
}

QString DebugTrace::linhaDepuracao(const QDateTime& quando, const QString& cupom, const QString& pMsg) {
    return QLocale().toString(quando, QLocale::ShortFormat) + cupom + QStringLiteral(" Mensagem: ") + pMsg;
}

QString DebugTrace::ultModoDepuracao() const {
    return m_ultimoDetalhe ? m_ultimo + m_ultimoDetalhe() : m_ultimo;
}

bool DebugTrace::ModoDepuracao(const QString& pMsg, std::function<QString()> detalhe) {
    if (m_modoDepuracao.load())
        return ModoDepuracao(pMsg + detalhe());
    // The call clears m_ultimoDetalhe, so the new function is stored after it; the other way round
    // it would be lost and ultModoDepuracao would return pMsg alone.
    const bool ok = ModoDepuracao(pMsg);
    m_ultimoDetalhe = std::move(detalhe);
    return ok;
}

bool DebugTrace::ModoDepuracao(const QString& pMsg) {
    // Cleared on entry, so an earlier advance doesn't release this point. One that arrives after
    // this line, even while the line is still being written, does count.
    m_avancar.store(false);
    m_ultimo = pMsg;
    m_ultimoDetalhe = nullptr;
    bool ok = true;
    if (m_modoDepuracao.load()) {
        const QString line = linhaDepuracao(QDateTime::currentDateTime(), cupomAtual ? cupomAtual() : QString(), pMsg);
        if (m_view)
            m_view->debugLine(line);
        if (m_depuraArquivo.load())
            ok = gravaArquivo(line);
        // A file error ends the trace point: the operator is not held at a point that failed.
        if (ok && m_passoAPasso.load())
            aguardaAvanco();
    }
    if (m_view)
        m_view->processEvents();
    return ok;
}

bool DebugTrace::gravaArquivo(const QString& line) {
    QFile file(arquivo);
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        m_ultimoErroArquivo =
            QStringLiteral("Erro ao abrir o arquivo de depuração \"%1\": %2").arg(arquivo, file.errorString());
    } else {
        QTextStream out(&file);
        out << line << '\n';
        out.flush();
        // Both flushes come before success is reported, so that a write error, such as a full
        // disk, shows up here and not unnoticed when the file closes.
        if (out.status() == QTextStream::Ok && file.flush()) {
            file.close();
            return true;
        }
        m_ultimoErroArquivo =
            QStringLiteral("Erro ao gravar o arquivo de depuração \"%1\": %2").arg(arquivo, file.errorString());
    }
    // Sent straight to the view: going through ModoDepuracao would try the same file again and
    // replace the last trace point.
    if (m_view)
        m_view->debugLine(m_ultimoErroArquivo);
    return false;
}

void DebugTrace::aguardaAvanco() {
    // Set before the callback, so a listener that asks aguardandoAvanco gets the same answer. Both
    // callbacks run without m_waitMutex, which avancar and setModoDepuracao need.
    m_aguardando.store(true);
    if (aguardandoMudou)
        aguardandoMudou(true);
    {
        std::unique_lock<std::mutex> lock(m_waitMutex);
        while (!m_avancar.load() && m_passoAPasso.load())
            m_waitCondition.wait_for(lock, kWaitSlice);
    }
    m_aguardando.store(false);
    if (aguardandoMudou)
        aguardandoMudou(false);
}

QString DebugTrace::linhaMonitor(const DbConnection::StatementEvent& ev, const QDateTime& quando) {
    QString line = quando.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral(" [") + ev.connectionName +
                   QStringLiteral("] ") + ev.sql;
    if (!ev.boundValues.isEmpty()) {
        int positional = 0;
        const QStringList names = placeholderNames(ev.sql, &positional);
        // Names are used only when they match the values one to one. With two "?" placeholders
        // names is empty, 0 differs from 2, and the values are labelled 1 and 2.
        const bool named = names.size() == ev.boundValues.size();
        // Without names nothing tells which value belongs to which column: a statement that touches a
        // password column shows none of its values.
        const bool mascaraTudo = !named && nomeDeSenha(ev.sql);
        QStringList valores;
        for (qsizetype i = 0; i < ev.boundValues.size(); ++i) {
            const QString nome = named ? names.at(i) : QString::number(i + 1);
            const bool mascara = mascaraTudo || (named && nomeDeSenha(nome));
            valores << nome + QLatin1Char('=') +
                           (mascara ? QStringLiteral("****") : valorMonitor(ev.boundValues.at(i)));
        }
        line += QStringLiteral("\nParâmetros: ") + valores.join(QStringLiteral(", "));
    }
    if (!ev.ok)
        line += QStringLiteral("\nErro: ") + ev.error;
    return line;
}
