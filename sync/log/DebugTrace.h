#pragma once

#include <QString>

#include <functional>

class SyncView;

// The debug trace: every operation reports its trace points here. The last point is always kept (it goes
// into every occurrence); lines reach the debug memo and, when asked, the trace file only in debug mode.
class DebugTrace {
public:
    explicit DebugTrace(SyncView* view) : m_view(view) {}

    bool modoDepuracao = false;  // "Ativar modo depuração?"
    bool depuraArquivo = false;  // "Depurar por arquivo?"
    QString arquivo = QStringLiteral("logDepuracao.txt");
    // Describes the current row of the pending coupon list (" || Data: ... PDV: ... Cupom: ..."), empty
    // when there is none; set by the cycle.
    std::function<QString()> cupomAtual;

    QString ultModoDepuracao;

    void ModoDepuracao(const QString& pMsg);

private:
    SyncView* m_view;
};
