#include "log/DebugTrace.h"

#include "core/SyncView.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTextStream>

void DebugTrace::ModoDepuracao(const QString& pMsg)
{
    ultModoDepuracao = pMsg;
    if (modoDepuracao) {
        QString line = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
        if (cupomAtual)
            line += cupomAtual();
        line += QStringLiteral(" Mensagem: ") + pMsg;
        if (m_view)
            m_view->debugLine(line);
        if (depuraArquivo) {
            QFile file(arquivo);
            if (file.open(QIODevice::Append | QIODevice::Text)) {
                QTextStream out(&file);
                out << line << '\n';
            }
        }
    }
    if (m_view)
        m_view->processEvents();
}
