/*
 * Builds the identity of this copy part by part, each from the environment override or else from
 * the system.
 */
#include "context/MachineIdentity.h"

#include "config/InstallDir.h"
#include "util/URotinasUtilitariasSistema.h"

#include <QStringList>

MachineIdentity MachineIdentity::local(const QString& servidorErp) {
    MachineIdentity id;
    const QStringList imposta = qEnvironmentVariable("VARNO_MACHINE_IDENTITY").split(QLatin1Char(';'));
    // A missing part counts as empty: "PC1" alone replaces the name and leaves address and user to
    // the system.
    const auto parte = [&imposta](int i) { return i < imposta.size() ? imposta.at(i).trimmed() : QString(); };
    id.maquina = parte(0).isEmpty() ? GetComputerNameFunc() : parte(0);
    id.ip = !parte(1).isEmpty() ? parte(1) : servidorErp.isEmpty() ? GetIP() : GetIPRumoA(servidorErp);
    id.usuario = parte(2).isEmpty() ? GetNetUserName() : parte(2);
    id.pathAplicacao = InstallDir::getinstalldir();
    return id;
}
