#pragma once

#include <QString>

#include <functional>

class SyncContext;

// Checks and reopens the two connections of the integrator. A check always closes and reopens both; a
// connection that does not come back is retried every two seconds, while the status line shows the attempt
// count, until it is back or the program is closing (SyncContext::encerrando).
class ConnectionKeeper {
public:
    explicit ConnectionKeeper(SyncContext* ctx) : m_ctx(ctx) {}

    enum Tipo { ERP = 0, Frente = 1 };

    // "1 - " (ERP) or "2 - " (point of sale) + the reason of the last failed check.
    QString vErroteste;
    // Pause between two reconnection attempts.
    int intervaloReconexaoMs = 2000;
    // Run for every store after a connection came back (the instance check after an outage).
    std::function<void()> aposReconexao;
    // Run before every pause between two attempts: the engine is waiting for a database, not stuck, and
    // tells the service manager's watchdog so.
    std::function<void()> aCadaTentativa;

    bool verificaConexaoBD(int pTipo);
    void tentativaReconexaoBD(int pTipo);
    void ReconectarBase(int PBD);
    // The connection check that the occurrence log asks for: ERP first, then the point of sale.
    void ChecaConexao();

private:
    bool conecta(int pTipo);
    bool estaAberta(int pTipo) const;
    SyncContext* m_ctx;
};
