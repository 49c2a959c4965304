#pragma once

#include <QDateTime>

class SyncContext;

// The ERP calendar's gates on posting: start of day and the store's integration kind.
class DayGates {
public:
    explicit DayGates(SyncContext* ctx) : m_ctx(ctx) {}

    // The start of day of the first active store (CliLoja) must be today or later. Shows or hides the
    // start-of-day label. An error is recorded and lets the gate pass.
    bool ValidaIniciodeDia();
    // What the last ValidaIniciodeDia read (invalid when it read nothing).
    QDateTime dtaAbreDia() const { return m_dtaAbreDia; }
    bool dtaAbreDiaLida() const { return m_lida; }
    // The message of a double click on the start-of-day label; empty when nothing was read.
    QString textoIniDia() const;

    // Records in the ERP that this store's point of sale is integrated by this program (kind 2).
    void VerificaRegraIntegraFrente(int pLoja);

private:
    SyncContext* m_ctx;
    QDateTime m_dtaAbreDia;
    bool m_lida = false;
};
