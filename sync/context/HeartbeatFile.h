#pragma once

#include <QString>

// The heartbeat file an outside supervisor reads to see that the integrator is alive:
// "SERVICEVARNO_" + executable name without extension + ".ini", section [VARNO], keys NOME, CAMINHO, DATA.
// On Windows it lives in C:\Users\Public\ServicoVarno; elsewhere in the folder named by the setting
// PastaServico, by default ~/.local/share/ServicoVarno.
namespace HeartbeatFile {
QString pastaPadrao();
QString caminho(const QString& pasta); // the file in that folder (the default folder when empty)
// GravaINIServico: creates the folder when missing and writes the three keys. false + error on failure.
bool GravaINIServico(const QString& pasta, QString* error);
} // namespace HeartbeatFile
