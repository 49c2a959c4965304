// The toggle switch: state colours, clicks, the disabled look and the toggled signal.

#include "shell/ToggleSwitch.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

class TestToggleSwitch : public QObject {
    Q_OBJECT

private slots:
    void thumbColour_data() {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("on") << true << true << ToggleSwitch::onColor;
        QTest::newRow("off") << false << true << ToggleSwitch::offColor;
        QTest::newRow("on, disabled") << true << false << ToggleSwitch::disabledColor;
        QTest::newRow("off, disabled") << false << false << ToggleSwitch::disabledColor;
    }
    void thumbColour() {
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        QFETCH(QColor, expected);
        ToggleSwitch sw;
        sw.resize(sw.sizeHint());
        sw.setChecked(checked);
        sw.setEnabled(enabled);
        QCOMPARE(sw.thumbColor(), expected);

        // The painted thumb really has that colour: sample the middle of the thumb's side of the track.
        const QImage img = sw.grab().toImage();
        const int y = img.height() / 2;
        const int x = checked ? img.width() - img.height() / 2 : img.height() / 2;
        QCOMPARE(img.pixelColor(x, y).rgb(), expected.rgb());
    }

    void clickTogglesAndSignals() {
        ToggleSwitch sw;
        sw.resize(sw.sizeHint());
        sw.show();
        QSignalSpy toggled(&sw, &ToggleSwitch::toggled);
        QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(4, sw.height() / 2));
        QVERIFY(sw.isChecked());
        QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(sw.width() - 4, sw.height() / 2));
        QVERIFY(!sw.isChecked());
        QCOMPARE(toggled.count(), 2);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        QCOMPARE(toggled.at(1).at(0).toBool(), false);
    }

    // The program setting the switch fires the same handler as a click does.
    void programmaticChangeSignals() {
        ToggleSwitch sw;
        QSignalSpy toggled(&sw, &ToggleSwitch::toggled);
        sw.setChecked(true);
        sw.setChecked(true); // no change, no signal
        QCOMPARE(toggled.count(), 1);
    }

    void disabledIgnoresClicks() {
        ToggleSwitch sw;
        sw.resize(sw.sizeHint());
        sw.show();
        sw.setEnabled(false);
        QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(sw.width() / 2, sw.height() / 2));
        QVERIFY(!sw.isChecked());
    }

    void captionFollowsState() {
        ToggleSwitch sw;
        sw.setStateCaptions(QStringLiteral("Online"), QStringLiteral("Offline"));
        QCOMPARE(sw.stateCaption(), QStringLiteral("Offline"));
        sw.setChecked(true);
        QCOMPARE(sw.stateCaption(), QStringLiteral("Online"));
        // Room for the longer caption beside the thumb.
        QVERIFY(sw.sizeHint().width() >
                sw.fontMetrics().horizontalAdvance(QStringLiteral("Offline")) + sw.sizeHint().height());
    }
};

QTEST_MAIN(TestToggleSwitch)
#include "TestToggleSwitch.moc"
