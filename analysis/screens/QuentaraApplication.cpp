/*
 * Catches the exceptions that leave an event handler, turns them into text and shows them in an
 * error box, and sets the Fusion style together with the style sheet embedded in the program's
 * resources.
 */
#include "screens/QuentaraApplication.h"

#include "ui/TMensagemSistema.h"

#include <QFile>

#include <exception>

// Q_INIT_RESOURCE has to be used outside any namespace, hence this plain function at file scope.
static void initQuentaraResources() {
    Q_INIT_RESOURCE(quentara);
}

QuentaraApplication::QuentaraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QuentaraApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ApplicationEvents1Exception(QString::fromUtf8(e.what()));
    } catch (...) {
        ApplicationEvents1Exception(QStringLiteral("erro desconhecido"));
    }
    // Reached after an exception: the event counts as not handled.
    return false;
}

void QuentaraApplication::ApplicationEvents1Exception(const QString& texto) {
    if (texto.toUpper().contains(QLatin1String("ACCESS VIOLATION")))
        return;
    TMensagemSistema::Mensagem(QStringLiteral("Erro"), QStringLiteral("Exceção não tratada. Erro: ") + texto,
                               TMensagemSistema::IconError);
}

void QuentaraApplication::aplicaEstilo(QApplication& app) {
    initQuentaraResources();
    QFile qss(QStringLiteral(":/quentara/style/slategray.qss"));
    // Leaves before setStyle too, so a failure keeps the platform's own look whole.
    if (!qss.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // Fusion draws every control from the style sheet's colours the same way on every platform.
    app.setStyle(QStringLiteral("Fusion"));
    app.setStyleSheet(QString::fromUtf8(qss.readAll()));
}
