#pragma once

#include <QString>

// TAV_VARNO_SYNC.ini beside the executable: the "Parâmetros" tab. Read at start, written only when the
// program closes normally.
struct ParametrosIni {
    QString hora;               // "Hora"    -> nbHora
    QString minuto;             // "Minuto"  -> nbMin
    bool botao = false;         // "Botao"   -> TsDesligar (automatic shutdown on)
    bool iniAutomatico = false; // "IniAutomatico" -> "Iniciar Online?"
    bool enviaEmail = false;    // "enviaEmail"    -> "Encaminhar analise de críticas a Vestrimond?"
    bool leChequeCMC7 = false;  // "leChequeCMC7"  -> "Leitura de cheque por CMC7 ?"
    bool iniMinimizado = false; // "IniMinimizado" -> "Iniciar Minimizado ?"
    // Outside Windows: the folder of the heartbeat file ("PastaServico"); empty for the default.
    QString pastaServico;
    // "EsperaBloqueio": how long, in seconds, a write waits for a row that another ERP session holds
    // before the coupon fails and waits for the next run (0: no limit).
    int esperaBloqueio = 30;
};

namespace SettingsFile {
inline const QString kSection = QStringLiteral("TAV_VARNO_SYNC");
QString caminhoPadrao(); // getinstalldir() + "TAV_VARNO_SYNC.ini"

// Reads what the file holds into *p; keys that are missing (or a missing file) leave the values of *p as
// they are, which are the controls' current states. Returns false when there is no file.
bool LeIni(const QString& path, ParametrosIni* p);
bool GravaIni(const QString& path, const ParametrosIni& p, QString* error);

// When both shutdown edits are empty: 23:59 with the shutdown switch on. Returns whether it changed them.
bool ParametrizarFecharAutomatico(ParametrosIni* p);
} // namespace SettingsFile
