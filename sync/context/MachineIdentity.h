#pragma once

#include <QString>

// Who this copy of the integrator is: written into the instance register and into every program event.
// A machine is its name together with its address on the network that reaches the ERP: on a chain's
// networks neither alone tells machines apart (default host names, the same address plan in every store).
struct MachineIdentity {
    QString maquina;       // GetComputerNameFunc
    QString ip;            // dotted IPv4, on the route to the ERP server
    QString usuario;       // GetNetUserName
    QString pathAplicacao; // folder of the executable, with its trailing separator

    // This machine, this user, this executable; the address is the one on the route to servidorErp (the
    // ERP server of KORVA.XML), or GetIP's while that server is not known.
    //
    // VARNO_MACHINE_IDENTITY="name;address;user", when set, stands for what the system would tell (an
    // empty part keeps the system's value): tests run several "machines" on one computer with it.
    static MachineIdentity local(const QString& servidorErp = QString());

    // The same computer (name and address): the other's copy is this machine's own leftover when the
    // user matches too.
    bool mesmaMaquina(const QString& outraMaquina, const QString& outroIp) const {
        return outraMaquina == maquina && outroIp == ip;
    }
};
