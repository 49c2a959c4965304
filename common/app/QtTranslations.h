#pragma once

#include <QString>

class QCoreApplication;

// Qt's own texts (the buttons of a confirmation, the file, print and page-setup dialogs, the edit context
// menu) in Brazilian Portuguese, as the programs' own texts are. Installs the translator of the Qt base
// module (qtbase_pt_BR.qm) from Qt's translations folder into the application, which owns it. Returns
// an empty text on success, else why nothing was installed (the file the system lacks, or that it could
// not be read); the program then goes on with Qt's English texts.
QString installQtTranslations(QCoreApplication& app);

// The file installQtTranslations() loads, whether or not it exists on this machine.
QString qtTranslationsFile();
