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
    // After a failed open: one line for the operator that names the database and the next step (empty when
    // the failure came before the open, with vErroFrente already saying it in Portuguese).
    QString vOrientacaoFrente;
    bool BD_FRENTEConnected = false;
    StartupStop vParada;
    QString configFolder;

    static constexpr int kDefaultPort = 3306;

    bool ConectaBD();
};
