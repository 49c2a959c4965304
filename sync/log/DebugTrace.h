#pragma once

#include "db/DbConnection.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class SyncView;

// The debug trace: every operation reports its trace points here. The last point is always kept (it goes
// into every occurrence); lines reach the debug memo and, when asked, the trace file only in debug mode.
//
// Threads: the switches of the "Modo Depuração" tab (setModoDepuracao, avancar) may be used from any
// thread, also while the engine thread is held at a trace point in step-by-step mode. ModoDepuracao and
// ultModoDepuracao belong to the thread that reports the trace points (the engine thread).
//
// Cost: a trace point is reported many times per coupon, also with the trace off. A point whose text takes
// work to build (the values of a statement) hands that work over as a function, run only when the line is
// shown or when the last point is asked for.
class DebugTrace {
public:
    explicit DebugTrace(SyncView* view) : m_view(view) {}

    // "Ativar modo depuração?", "Depurar por arquivo?" and "Step-By-Step". File output and step mode only
    // act while debug mode is on. Switching step mode off releases a waiting trace point at once.
    void setModoDepuracao(bool ativo, bool arquivo, bool passoAPasso);
    // "Avançar": releases the trace point that is waiting in step mode.
    void avancar();

    bool modoDepuracao() const { return m_modoDepuracao.load(); }
    bool depuraArquivo() const { return m_depuraArquivo.load(); }
    bool passoAPasso() const { return m_passoAPasso.load(); }
    // True while a trace point waits for "Avançar" (the button is enabled exactly then).
    bool aguardandoAvanco() const { return m_aguardando.load(); }

    // Trace file, relative to the current working folder.
    QString arquivo = QStringLiteral("logDepuracao.txt");
    // Describes the current row of the pending coupon list (" || Data: ... PDV: ... Cupom: ..."), empty
    // when there is none; set by the cycle.
    std::function<QString()> cupomAtual;
    // Told when a trace point starts waiting in step mode (true) and when it stops (false), so the window
    // can enable and disable "Avançar". Called on the waiting thread.
    std::function<void(bool)> aguardandoMudou;

    // The text of the last trace point reported.
    QString ultModoDepuracao() const;

    // Reports one trace point. Returns false only when the trace file could not be written; the line
    // still reached the memo, followed by a memo line with the file error, and ultimoErroArquivo() says
    // why. A trace point never throws: it is called from everywhere, including error handlers, and a
    // support setting must not be able to end the program. Callers that record their own failures may
    // record this one too.
    bool ModoDepuracao(const QString& pMsg);
    // The same for the point pMsg + detalhe(); detalhe is kept (not run) while the trace is off, until the
    // next point replaces it, so whatever it refers to must outlive that.
    bool ModoDepuracao(const QString& pMsg, std::function<QString()> detalhe);
    QString ultimoErroArquivo() const { return m_ultimoErroArquivo; }

    // The trace line of one point: date and time in the user's short format, the coupon in hand (when
    // the coupon list has a current row), then " Mensagem: " and the text.
    static QString linhaDepuracao(const QDateTime& quando, const QString& cupom, const QString& pMsg);

    // One line of the database monitor for a statement the ERP connection sent: time, connection, the
    // statement, its bound values and, when it failed, the error. Values bound to a placeholder named
    // like a password ("SENHA", "PASSWORD") are masked; when the placeholders have no names, every value
    // of a statement that mentions such a column is masked.
    static QString linhaMonitor(const DbConnection::StatementEvent& ev, const QDateTime& quando);

private:
    bool gravaArquivo(const QString& line);
    void aguardaAvanco();

    SyncView* m_view;
    std::atomic<bool> m_modoDepuracao{false};
    std::atomic<bool> m_depuraArquivo{false};
    std::atomic<bool> m_passoAPasso{false};
    std::atomic<bool> m_avancar{false}; // avancarDepuracao
    std::atomic<bool> m_aguardando{false};
    std::mutex m_waitMutex;
    std::condition_variable m_waitCondition;
    QString m_ultimoErroArquivo;
    QString m_ultimo;
    std::function<QString()> m_ultimoDetalhe; // the rest of m_ultimo, not built yet
};
