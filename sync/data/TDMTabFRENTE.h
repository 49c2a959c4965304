#pragma once

#include "data/StartupStop.h"
#include "db/DbConnection.h"

#include <QString>

// The point-of-sale data module: owns the MySQL connection ZConnectFrtRtg ("MySQL_SYNC").
class TDMTabFRENTE {
public:
    TDMTabFRENTE();

    DbConnection ZConnectFrtRtg{QStringLiteral("MySQL_SYNC"), DbConnection::Role::PointOfSale};

    QString vErroFrente;
    bool BD_FRENTEConnected = false;
    StartupStop vParada;
    QString configFolder;

    static constexpr int kDefaultPort = 3306;

    bool ConectaBD();
};
