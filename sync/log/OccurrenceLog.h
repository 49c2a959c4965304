#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

class DbConnection;
class DebugTrace;
class SyncView;

// Occurrence types of TAB_OCORRENCIA_ONLINE.NUM_TIPO.
namespace TipoOcorrencia {
constexpr int SemClassificacao = 0;
constexpr int AvisoVarno = 1;
constexpr int ErroVarno = 2;
constexpr int AvisoFrente = 3;
constexpr int ErroFrente = 4;
} // namespace TipoOcorrencia

// The coupon an occurrence belongs to (store, day, PDV, coupon); now() for what belongs to no coupon,
// dated now.
struct CouponKey {
    int loja = 0;
    QDateTime data;
    int pdv = 0;
    qint64 cupom = 0;

    static CouponKey now(int loja = 0, int pdv = 0) { return {loja, QDateTime::currentDateTime(), pdv, 0}; }
};

// What an occurrence is: its NUM_TIPO, and whether both connections are checked before it is written
// (an error of the integrator's own work may come from a lost connection; a warning never does).
enum class OccurrenceKind {
    Aviso,              // TipoOcorrencia::AvisoVarno, no check
    Erro,               // TipoOcorrencia::ErroVarno, connections checked first
    ErroSemVerificacao, // TipoOcorrencia::ErroVarno, no check
    ErroFrente,         // TipoOcorrencia::ErroFrente (the point of sale's data), no check
};

// A routine of the integrator, its name written once: the title of its failure's occurrence, and the text
// "Erro na function ", "Erro na procedure " or "Erro na execução da procedure " followed by the name.
struct Routine {
    enum class Kind { Function, Procedure, Execution };
    Kind kind;
    QString name;

    static Routine function(const QString& name) { return {Kind::Function, name}; }
    static Routine procedure(const QString& name) { return {Kind::Procedure, name}; }
    static Routine execution(const QString& name) { return {Kind::Execution, name}; }
    QString failureText() const;
};

// Event types of TAB_LOG_ONLINE.NUM_TIPO_LOG.
namespace TipoLog {
constexpr int Programa = 0;       // opening and closing of the instance, shutdown programming
constexpr int ReprocDiario = 2;   // the daily automatic reprocessing of a store ran for DTA_MR
constexpr int AnaliseCritica = 3; // the daily critical-analysis e-mail ran
constexpr int Reprocessamento = 4;
constexpr int Manutencao = 5;
} // namespace TipoLog

// The machine a program event is written with: TAB_LOG_ONLINE's COD_LOJA, DES_MAQUINA,
// DES_PATH_APLICACAO and NUM_IP.
struct MaquinaDoEvento {
    int codLoja = 0;
    QString maquina;
    QString pathAplicacao;
    QString ip;
};

// Writes occurrences (warnings and errors tied to a store, PDV, coupon and date) and program events into
// the ERP.
class OccurrenceLog {
public:
    // What the log works with; the owner of the log outlives it and fills in every member.
    struct Collaborators {
        DebugTrace& trace;                  // its last point goes into every occurrence; a failed write is traced
        SyncView* view;                     // lets window messages run before a write; shows a failed event
        DbConnection& erp;                  // where occurrences and events are written
        std::function<void()> checaConexao; // checks both connections before an error is written
        std::function<void()> gravado;      // after every write: the log grid reloads
        // Mode 0's machine data, from the store's row of the instance register (read on erp, inside the
        // event's transaction); false with the reason when the read failed.
        std::function<bool(int pLoja, MaquinaDoEvento* maquina, QString* erro)> maquinaDaLoja;
        // Mode 1's: this copy's identity (its codLoja is not used).
        std::function<MaquinaDoEvento()> estaMaquina;
    };

    explicit OccurrenceLog(Collaborators collaborators) : m_with(std::move(collaborators)) {}

    // Records one occurrence; with verifConexao, first checks both connections (which may block until the
    // databases answer). A failed insert goes to the debug trace only. Always returns 0.
    int HandleError(int LojaErro, const QDateTime& DataProc, int NumPDV, qint64 NumCupom, const QString& AStmtTitulo,
                    const QString& AStmtText, const QString& AErrMessage, const QString& InstrucaoSQL, int numTipo,
                    bool verifConexao);

    // The same, for the coupon given and the kind of occurrence named.
    void record(const CouponKey& chave, OccurrenceKind tipo, const QString& titulo, const QString& texto,
                const QString& mensagem = QString(), const QString& sql = QString());

    // The failure of a routine that belongs to no coupon: titled with the routine's name, its failure text,
    // "Erro: " and the message; an error, after the connections are checked.
    void recordRoutineFailure(const Routine& rotina, const QString& mensagem);
    // The same for the coupon given, with the exception text and the statement as they stand.
    void recordRoutineFailure(const Routine& rotina, const CouponKey& chave, const QString& excecao,
                              const QString& sql = QString());
    // The same with a text of its own in place of the routine's failure text.
    void recordRoutineFailure(const QString& rotina, const QString& texto, const QString& mensagem);

    // Records one program event in TAB_LOG_ONLINE. Mode 0 (the program's own events) takes the machine
    // data from the store's instance row (store 0 and empty texts when the store has none); mode 1 takes
    // this copy's identity. One transaction, then the log view is reloaded. A failure is rolled back and
    // shown in an error box; false tells the caller, who as a rule goes on.
    bool registraLogOnline(int pLoja, int pIndice, int pTipoLog, int pPDV, const QString& pUsuario,
                           const QString& pMensagem, const QDate& pDataMR);

    // Whether the ERP holds an occurrence of today with this store, PDV, coupon, title and text (as written):
    // what a copy of the program reported before a restart is not reported again the same day. One read; a
    // read that fails answers false, and the report is written once more rather than lost.
    bool registradaHoje(const CouponKey& chave, const QString& titulo, const QString& texto);

    // Line breaks of messages are stored as one blank.
    static QString semQuebras(const QString& text);

    // While the ERP connection is inside a coupon's unit of work, occurrences are held rather than written
    // into it: a rollback of the coupon would take its reasons along. The cycle writes them once the unit has
    // ended (writeHeld), or drops them when the coupon's reasons were already reported today (dropHeld).
    void writeHeld();
    void dropHeld() { m_held.clear(); }
    qsizetype heldCount() const { return m_held.size(); }

private:
    struct Held {
        int loja;
        QDateTime data;
        int pdv;
        qint64 cupom;
        QString titulo, texto, mensagem, sql, ultimoPonto;
        int numTipo;
        bool verifConexao;
    };
    int grava(const Held& o);

    Collaborators m_with;
    QList<Held> m_held;
};
