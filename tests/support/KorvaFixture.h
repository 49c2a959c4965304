#pragma once

#include "TestSupport.h"

#include "config/KorvaConfig.h"

#include <QString>

namespace TestSupport {

// KORVA.XML in `folder` for the programs under test: the ERP file opened embedded (SYSDBA) and the point of
// sale on the private MariaDB server.
inline bool writeKorva(const QString& folder, const QString& erpFile, const QString& posDatabase, QString* error) {
    const auto maria = mariaDbServer();
    if (!maria) {
        *error = QStringLiteral("no MariaDB server");
        return false;
    }
    return KorvaConfig::write(folder + QStringLiteral("/KORVA.XML"),
                              {{1, QStringLiteral("localhost")},
                               {5, erpFile},
                               {13, QStringLiteral("SYSDBA")},
                               {14, QStringLiteral("masterkey")},
                               {44, maria->host},
                               {45, posDatabase},
                               {47, maria->user},
                               {48, maria->password},
                               {77, QString::number(maria->port)}},
                              error);
}

} // namespace TestSupport
