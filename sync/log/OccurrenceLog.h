#pragma once

#include <QDateTime>
#include <QString>

class SyncContext;

// Occurrence types of TAB_OCORRENCIA_ONLINE.NUM_TIPO.
namespace TipoOcorrencia {
constexpr int SemClassificacao = 0;
constexpr int AvisoVarno = 1;
constexpr int ErroVarno = 2;
constexpr int AvisoFrente = 3;
constexpr int ErroFrente = 4;
} // namespace TipoOcorrencia

// Writes occurrences (warnings and errors tied to a store, PDV, coupon and date) into the ERP.
class OccurrenceLog {
public:
    explicit OccurrenceLog(SyncContext* ctx) : m_ctx(ctx) {}

    // Records one occurrence; with verifConexao, first checks both connections (which may block until the
    // databases answer). A failed insert goes to the debug trace only. Always returns 0.
    int HandleError(int LojaErro, const QDateTime& DataProc, int NumPDV, qint64 NumCupom, const QString& AStmtTitulo,
                    const QString& AStmtText, const QString& AErrMessage, const QString& InstrucaoSQL, int numTipo,
                    bool verifConexao);

    // Line breaks of messages are stored as one blank.
    static QString semQuebras(const QString& text);

private:
    SyncContext* m_ctx;
};
