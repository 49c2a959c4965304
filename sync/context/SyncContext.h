#pragma once

#include "context/ConnectionKeeper.h"
#include "context/Lojas.h"
#include "context/MachineIdentity.h"
#include "data/StartupStop.h"
#include "log/DebugTrace.h"
#include "log/OccurrenceLog.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class SyncView;

// A coupon met a lost database connection: whatever its steps reported, it must stay pending.
class ConexaoPerdida : public std::runtime_error {
public:
    ConexaoPerdida()
        : std::runtime_error("Conexão com o banco de dados perdida durante o cupom; o cupom continua pendente.") {}
};
class CouponReader;
class TDMTabGST;
class TDMTabFRENTE;

// The integrator's process-wide state, owned by the engine and handed to every module: the two data
// modules, the view the core reports to, the trace, the occurrence log, the connection keeper and the
// values the documented operations share (Processo and the rest arrive with the modules that use them).
class SyncContext {
public:
    SyncContext(TDMTabGST* gstModule, TDMTabFRENTE* frenteModule, SyncView* syncView);
    ~SyncContext();
    SyncContext(const SyncContext&) = delete;
    SyncContext& operator=(const SyncContext&) = delete;

    TDMTabGST* gst;
    TDMTabFRENTE* frente;
    SyncView* view;
    MachineIdentity identidade;
    DebugTrace trace;
    OccurrenceLog log;
    ConnectionKeeper keeper;

    // Kind of point-of-sale integration this program is (NUM_TIPO_FRENTE of the instance register).
    static constexpr int vNumTipoFrente = 6;
    // Name of the step being performed; occurrence texts embed it.
    QString Processo;
    // Store lists opened at start-up: the ERP's active stores and the point of sale's stores with their
    // ERP codes.
    QList<LojaErp> CliLoja;
    QList<LojaAtiva> CliVerifCGC;
    // The company's cash customer (CliCliAvista): code 0 when the company rule names none or it is missing.
    struct {
        int codParceiro = 0;
        QString desParceiro;
        QString numCgcCpf;
    } CliCliAvista;

private:
    std::unique_ptr<CouponReader> m_reader;

public:
    // The point-of-sale reader: the pending list and the datasets of its current coupon (cycle/CouponReader.h).
    CouponReader& reader;
    // Values the financial steps share while a coupon's payment lines are posted (each set per payment
    // line by the step named in the comment, read by the others).
    struct ValoresFinanceiros {
        int TipoFinCupom = 0;        // payment kind of the line's method (RetornaTipoFin)
        int CodEntTavarix = 0;       // the method's COD_ENTIDADE, 0 when none
        QString DesFinalizadora;     // the method's DES_ENTIDADE
        QString ZFinaliz;            // the point-of-sale key as two digits
        QString FlgMovSint;          // the method's FLG_SINTETICO
        int vFIN_Codcli_Tavarix = 0; // ERP customer found for the line, 0 when none
        QString vFIN_NOME;           // that customer's name
        QString vFIN_NUMCGC;         // that customer's document
        QString vsTesConf;           // the last coupon group warned about a conferred treasury
        int TipoFinalizadora = 0;    // reset to 0 at the start of every run
        int X = -1;                  // reset to -1 at the start of every run
    } fin;

    // Store/PDV keys ("SSSPPP") already reported as unregistered since the program started.
    QStringList vListaPDVSemCadastro;

    // Lost-connection failures of both connections together (see DbConnection::connectionFailures).
    quint64 falhasDeConexao() const;
    // Their count when the cycle took up the coupon in hand; empty outside the cycle. A step that met a
    // lost connection records its own error and the coupon's remaining steps go on, so the read flag asks
    // this first: a coupon whose posting crossed a lost connection is left pending and posted again.
    std::optional<quint64> falhasDeConexaoNoCupom;
    // Throws ConexaoPerdida when the coupon in hand met a lost connection.
    void exigeConexaoIntactaNoCupom() const;

    // The online switch as the engine sees it; the cycle stops at its next look when it goes off.
    std::atomic<bool> online{false};
    // The program is closing: a wait for a database that went away ends at once, so that the closing
    // sequence queued behind the run in hand is not held up by the outage.
    std::atomic<bool> encerrando{false};

    // Hooks the engine fills in: reload the log grid, switch the offline heartbeat timer, end the program
    // (after showing the stop's box, when it has one) without waiting for the running cycle.
    std::function<void()> pesquisaLogOnline;
    std::function<void(bool)> setTimerInstancia;
    std::function<void(const StartupStop&)> encerrarPrograma;
};
