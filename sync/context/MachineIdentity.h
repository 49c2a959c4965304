#pragma once

#include <QString>

// Who this copy of the integrator is: written into the instance register and into every program event.
struct MachineIdentity {
    QString maquina;       // GetComputerNameFunc
    QString ip;            // GetIP, dotted IPv4
    QString usuario;       // GetNetUserName
    QString pathAplicacao; // folder of the executable, with its trailing separator

    static MachineIdentity local(); // this machine, this user, this executable
};
