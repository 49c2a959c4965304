#pragma once

#include <QList>
#include <QString>

// The named settings the korva tool writes into KORVA.XML, with their columns.
struct KorvaSetting {
    QString name;
    int column;
    bool secret;
    QString description;
};

const QList<KorvaSetting>& korvaSettings();
const KorvaSetting* findKorvaSetting(const QString& name);
