/*
 * Collects computer name, address, user and installation folder into one value; nothing is cached,
 * so each call asks again.
 */
#include "context/MachineIdentity.h"

#include "config/InstallDir.h"
#include "util/URotinasUtilitariasSistema.h"

MachineIdentity MachineIdentity::local() {
    MachineIdentity id;
    id.maquina = GetComputerNameFunc();
    id.ip = GetIP();
    id.usuario = GetNetUserName();
    id.pathAplicacao = InstallDir::getinstalldir();
    return id;
}
