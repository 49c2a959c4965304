#pragma once

#include <QApplication>

// The analysis program's application object. It is the last stop of an exception that escapes an event
// handler: the operator gets a box and the program carries on, as the ERP's tools have always done.
class QuentaraApplication : public QApplication {
    Q_OBJECT
public:
    QuentaraApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The handler of every exception that no screen handles. Access violations are swallowed without a
    // word: the operator can do nothing about them and the box would only come back on the next paint.
    static void ApplicationEvents1Exception(const QString& texto);

    // The slate-grey look shared with the integrator. A style that cannot be loaded is ignored.
    static void aplicaEstilo(QApplication& app);
};
