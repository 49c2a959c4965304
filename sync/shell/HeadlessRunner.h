#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// TAV_VARNO_SYNC without a window: the same engine, online, reporting on the console.
struct HeadlessOptions {
    bool once = false;      // one cycle, then the closing sequence and exit
    bool untilIdle = false; // cycles until the pending list is drained, then the closing sequence
    bool debug = false;     // "-d": debug trace with file output
    QString configFolder;   // folder of KORVA.XML (the executable's folder when empty)
    QString settingsFile;   // TAV_VARNO_SYNC.ini (beside the executable when empty)
    int intervaloCicloMs = 10000;
    QString monitorFile; // every statement of both connections appended here (empty: none)
};

// The command line's options; false with a message for an unknown or incomplete option.
bool parseHeadlessOptions(const QStringList& args, HeadlessOptions* options, QString* error);
QString helpText();
int runHeadless(QCoreApplication& app, const HeadlessOptions& options);
