/*
 * Emits telaFechada only after the close event has been accepted.
 */
#include "screens/TelaQuentara.h"

#include <QCloseEvent>

void TelaQuentara::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit telaFechada(this);
}
