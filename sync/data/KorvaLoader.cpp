/*
 * Translates the load status of the configuration file into a yes or no for the connection
 * modules, leaving in the caller's StartupStop the message that fits a missing or an unreadable
 * file.
 */
#include "data/KorvaLoader.h"

#include "config/InstallDir.h"

bool loadKorvaForConnection(KorvaConfig& cfg, const QString& folder, StartupStop::Box box, StartupStop* stop,
                            QString* detail) {
    const QString path = InstallDir::slash(folder) + KorvaConfig::kFileName;
    switch (cfg.load(path, detail)) {
    case KorvaConfig::Status::Ok:
        return true;
    case KorvaConfig::Status::NotFound:
        stop->set(box, KorvaConfig::msgNaoEncontrado());
        return false;
    case KorvaConfig::Status::Unreadable:
        stop->set(box, KorvaConfig::msgNaoAbre());
        return false;
    }
    return false;
}
