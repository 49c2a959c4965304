#pragma once

#include <QStringList>

class QApplication;

// The integrator with its window, after the single-instance guard: style, engine thread, main window,
// start-up, message loop. Besides "-d", "--config FOLDER" (KORVA.XML) and "--settings FILE"
// (TAV_VARNO_SYNC.ini) are taken, as in the headless mode; every other argument is ignored.
int runGui(QApplication& app, const QStringList& args);
