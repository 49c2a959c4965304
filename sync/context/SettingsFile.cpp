/*
 * Loads and saves the program's settings in an INI file and supplies a default shutdown time.
 * ParametrizarFecharAutomatico works on the values in memory, so it belongs after LeIni and
 * changes the file only if GravaIni follows.
 */
#include "context/SettingsFile.h"

#include "config/InstallDir.h"
#include "context/IniFile.h"

namespace SettingsFile {

QString caminhoPadrao() {
    return InstallDir::getinstalldir() + QStringLiteral("TAV_VARNO_SYNC.ini");
}

bool LeIni(const QString& path, ParametrosIni* p) {
    IniFile ini;
    if (!ini.load(path))
        return false;
    // Hora, Minuto and Botao fall back to empty, empty and false when their keys are missing; the
    // settings below fall back to what *p already holds.
    p->hora = ini.readString(kSection, QStringLiteral("Hora"), QString());
    p->minuto = ini.readString(kSection, QStringLiteral("Minuto"), QString());
    p->botao = ini.readBool(kSection, QStringLiteral("Botao"), false);
    p->iniAutomatico = ini.readBool(kSection, QStringLiteral("IniAutomatico"), p->iniAutomatico);
    p->enviaEmail = ini.readBool(kSection, QStringLiteral("enviaEmail"), p->enviaEmail);
    p->leChequeCMC7 = ini.readBool(kSection, QStringLiteral("leChequeCMC7"), p->leChequeCMC7);
    p->iniMinimizado = ini.readBool(kSection, QStringLiteral("IniMinimizado"), p->iniMinimizado);
    p->pastaServico = ini.readString(kSection, QStringLiteral("PastaServico"), p->pastaServico);
    bool ok = false;
    const int espera = ini.readString(kSection, QStringLiteral("EsperaBloqueio"), QString()).trimmed().toInt(&ok);
    // Text such as "abc", a negative number or a missing key keeps the current wait; "0" is
    // accepted.
    if (ok && espera >= 0)
        p->esperaBloqueio = espera;
    return true;
}

bool GravaIni(const QString& path, const ParametrosIni& p, QString* error) {
    IniFile ini;
    // PastaServico and EsperaBloqueio are not written below, so they survive a save only through
    // this load.
    ini.load(path); // keeps whatever else the file holds
    ini.writeString(kSection, QStringLiteral("Hora"), p.hora);
    ini.writeString(kSection, QStringLiteral("Minuto"), p.minuto);
    ini.writeBool(kSection, QStringLiteral("Botao"), p.botao);
    ini.writeBool(kSection, QStringLiteral("IniAutomatico"), p.iniAutomatico);
    ini.writeBool(kSection, QStringLiteral("enviaEmail"), p.enviaEmail);
    ini.writeBool(kSection, QStringLiteral("leChequeCMC7"), p.leChequeCMC7);
    ini.writeBool(kSection, QStringLiteral("IniMinimizado"), p.iniMinimizado);
    return ini.save(path, error);
}

bool ParametrizarFecharAutomatico(ParametrosIni* p) {
    // One filled field is enough to leave everything alone: hour "22" with an empty minute stays
    // as it is.
    if (!p->hora.isEmpty() || !p->minuto.isEmpty())
        return false;
    p->hora = QStringLiteral("23");
    p->minuto = QStringLiteral("59");
    p->botao = true;
    return true;
}

} // namespace SettingsFile
