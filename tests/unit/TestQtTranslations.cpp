// Qt's own texts in Portuguese: the buttons of the programs' confirmation boxes once the translations are
// installed.
#include "app/QtTranslations.h"
#include "ui/TMensagemSistema.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void confirmationBoxButtons_data();
    void confirmationBoxButtons();
    void dialogButtons_data();
    void dialogButtons();
};

void TestQtTranslations::initTestCase() {
    if (!QFileInfo::exists(qtTranslationsFile()))
        QSKIP(qPrintable(QStringLiteral("Qt's Portuguese translations are not installed on this machine (%1 "
                                        "is missing; Debian package qt6-translations-l10n)")
                             .arg(qtTranslationsFile())));
    QCOMPARE(installQtTranslations(*QCoreApplication::instance()), QString());
}

void TestQtTranslations::confirmationBoxButtons_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("sim/não") << int(TMensagemSistema::YesNo)
                             << QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")};
    QTest::newRow("ok/cancelar") << int(TMensagemSistema::OkCancel)
                                 << QStringList{QStringLiteral("OK"), QStringLiteral("Cancelar")};
}

// The real box, shown (offscreen) by the programs' own message function; its buttons are read while it is
// open and the last one closes it.
void TestQtTranslations::confirmationBoxButtons() {
    QFETCH(int, flags);
    QFETCH(QStringList, buttons);
    QStringList seen;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        poll.stop();
        QList<QAbstractButton*> list = box->buttons();
        for (QAbstractButton* b : list)
            seen << b->text();
        list.last()->click();
    });
    poll.start();
    TMensagemSistema::Mensagem(QStringLiteral("Confirmação"), QStringLiteral("Continuar?"), flags);
    seen.sort();
    buttons.sort();
    QCOMPARE(seen, buttons);
}

// The button texts the file, print and page-setup dialogs take from the same translation.
void TestQtTranslations::dialogButtons_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("save") << int(QDialogButtonBox::Save) << QStringLiteral("Salvar");
    QTest::newRow("open") << int(QDialogButtonBox::Open) << QStringLiteral("Abrir");
    QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("Cancelar");
}

void TestQtTranslations::dialogButtons() {
    QFETCH(int, button);
    QFETCH(QString, text);
    QDialogButtonBox box{QDialogButtonBox::StandardButtons(button)};
    QCOMPARE(box.button(QDialogButtonBox::StandardButton(button))->text(), text);
}

QTEST_MAIN(TestQtTranslations)
#include "TestQtTranslations.moc"
