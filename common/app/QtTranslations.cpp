#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
const QString kTranslationName = QStringLiteral("qtbase_pt_BR");
}

QString qtTranslationsFile() {
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(kTranslationName + QStringLiteral(".qm"));
}

QString installQtTranslations(QCoreApplication& app) {
    const QString file = qtTranslationsFile();
    if (!QFileInfo::exists(file))
        return QStringLiteral("As traduções do Qt não estão instaladas (%1 não existe; pacote "
                              "qt6-translations-l10n).")
            .arg(QDir::toNativeSeparators(file));
    auto* translator = new QTranslator(&app);
    if (!translator->load(file) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return QStringLiteral("Não foi possível carregar as traduções do Qt de %1.")
            .arg(QDir::toNativeSeparators(file));
    }
    return {};
}
