#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

// A README picture of a window as the operators see it on a 1366×768 screen: the window at its own size
// (the integrator's main window cannot be resized), centred on a plain desktop.
inline QImage screenPicture(QWidget* window) {
    const QPixmap janela = window->grab();
    QImage tela(1366, 768, QImage::Format_RGB32);
    tela.fill(QColor(0x3a, 0x4a, 0x5a));
    QPainter p(&tela);
    p.drawPixmap((tela.width() - janela.width()) / 2, (tela.height() - janela.height()) / 2, janela);
    return tela;
}
