#include "data/TDMTabFRENTE.h"

#include "config/InstallDir.h"
#include "config/KorvaConfig.h"
#include "config/KorvaField.h"
#include "data/KorvaLoader.h"
#include "db/ConnectionErrorText.h"

#include <QDir>

TDMTabFRENTE::TDMTabFRENTE() : configFolder(InstallDir::getinstalldir()) {}

bool TDMTabFRENTE::ConectaBD() {
    vErroFrente.clear();
    vOrientacaoFrente.clear();
    vParada.clear();

    KorvaConfig cfg;
    if (!loadKorvaForConnection(cfg, configFolder, StartupStop::Box::Erro, &vParada)) {
        vErroFrente = vParada.message;
        BD_FRENTEConnected = false;
        return false;
    }

    ZConnectFrtRtg.close();
    bool ok = ZConnectFrtRtg.setDriver(QStringLiteral("QMYSQL"));
    if (!ok)
        vErroFrente = QStringLiteral("O driver de banco de dados QMYSQL não está instalado neste computador.");

    const QString portText = cfg.decoded(KorvaField::PosPort);
    int port = kDefaultPort;
    if (ok && !portText.isEmpty()) {
        port = portText.trimmed().toInt(&ok);
        if (!ok || port <= 0 || port > 65535) {
            ok = false;
            vErroFrente = QStringLiteral("Porta do banco de dados da frente de caixa inválida: \"%1\".").arg(portText);
        }
    }

    if (ok) {
        QSqlDatabase db = ZConnectFrtRtg.database();
        db.setHostName(cfg.decoded(KorvaField::PosServer));
        db.setPort(port);
        db.setDatabaseName(cfg.decoded(KorvaField::PosDatabase));
        db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=300"));
        db.setUserName(cfg.decoded(KorvaField::PosUser));
        db.setPassword(cfg.decoded(KorvaField::PosPassword));
        ok = ZConnectFrtRtg.open(&vErroFrente);
        if (!ok) {
            ConnectionTarget alvo;
            alvo.side = ConnectionTarget::Side::PointOfSale;
            alvo.server = db.hostName();
            alvo.port = port;
            alvo.database = db.databaseName();
            alvo.user = db.userName();
            alvo.korvaFile = QDir(configFolder).filePath(QStringLiteral("KORVA.XML"));
            vOrientacaoFrente = connectionFailureAdvice(alvo, db.lastError());
        }
    }
    cfg.close();
    BD_FRENTEConnected = ok && ZConnectFrtRtg.isOpen();
    return BD_FRENTEConnected;
}
