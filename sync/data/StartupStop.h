#pragma once

#include <QString>

// A condition that ends the program after one message box (configuration file missing or unreadable,
// obsolete driver library, database at another update level). The core records it; the shell shows the
// box and ends the program.
struct StartupStop {
    enum class Box { None, Alerta, Erro };
    Box box = Box::None;
    QString message;

    bool isSet() const { return box != Box::None; }
    void set(Box b, const QString& text) {
        box = b;
        message = text;
    }
    void clear() { *this = StartupStop(); }
};
