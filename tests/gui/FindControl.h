#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

// A control of a window, found by its object name. A test that asks for a name the window does not have
// stops there with the name, rather than crashing on a null pointer later.
template <typename T = QWidget> T* ctl(const QObject* root, const char* name) {
    T* control = root->findChild<T*>(QLatin1String(name));
    if (control == nullptr)
        qFatal("No %s named %s", T::staticMetaObject.className(), name);
    return control;
}
