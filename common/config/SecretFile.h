#pragma once

#include <QString>

// Files that hold passwords (KORVA.XML, the e-mail settings) belong to the account that runs the program.
// On Windows the folder's access list does that job; these checks are for Unix permissions only.
namespace SecretFile {

// True when the file exists and its group or other users may read or write it; *mode gets the permission
// bits in octal ("0644").
bool isOpenToOthers(const QString& path, QString* mode = nullptr);

// One warning line (qWarning) per file and process when isOpenToOthers: a service's start and every
// reconnection read the file again, and the log should not repeat itself.
void warnIfOpenToOthers(const QString& path);

// Text of that warning, for the programs' own logs and the tests.
QString warningText(const QString& path, const QString& mode);

} // namespace SecretFile
