// The integrator's window while it posts a real day: salesgen fills both databases, the window goes online
// and its engine runs the cycle against them. The progress bar says what it counts, beside a status line
// that counts the items of the coupon in hand; between runs both show what the last run did, and the line
// under the bar keeps the totals since the start.

#include "FindControl.h"
#include "SyncRig.h"

#include "engine/SyncEngine.h"
#include "shell/GuiSession.h"
#include "shell/TFrmPrincipal.h"
#include "shell/ToggleSwitch.h"
#include "ui/TMensagemSistema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

class TestWindowRuns : public QObject {
    Q_OBJECT

private:
    SyncRig m_rig; // the databases and KORVA.XML; the window's engine opens its own connections
    static constexpr int kCupons = 12;

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(GuiSession::aplicaEstilo(*qApp, &error), qPrintable(error));
        QVERIFY2(m_rig.novaFrente(&error), qPrintable(error));
        QVERIFY2(m_rig.preparaErp(&error), qPrintable(error));
        QVERIFY2(m_rig.geraVendas({"--seed", "3", "--stores", "1", "--pdvs", "1", "--coupons", QString::number(kCupons),
                                   "--date", TestSupport::salesDayText()},
                                  &error),
                 qPrintable(error));
        QVERIFY2(TestSupport::startDayForGood(m_rig.erpFile, &error), qPrintable(error));
        QVERIFY2(TestSupport::writeSettingsWithoutClosingTime(m_rig.korvaFolder + QStringLiteral("/TAV_VARNO_SYNC.ini"),
                                                              &error),
                 qPrintable(error));
        TMensagemSistema::setHandler(
            [](const QString&, const QString&, int flags) { return TMensagemSistema::defaultButton(flags); });
    }
    void cleanupTestCase() { TMensagemSistema::setHandler({}); }

    void progressAndFiguresOfTheRuns() {
        GuiSession s(m_rig.korvaFolder, m_rig.korvaFolder + QStringLiteral("/TAV_VARNO_SYNC.ini"));
        s.engine()->intervaloCicloMs = 300;
        TFrmPrincipal* w = s.window();
        auto* barra = ctl<QProgressBar>(w, "ProgressBar1");
        auto* informacoes = ctl<QLabel>(w, "lblInformacoes");
        auto* resumo = ctl<QLabel>(w, "lblResumoCiclos");
        s.start({});
        QElapsedTimer t;
        t.start();
        while (!w->iniciado() && t.elapsed() < 60000)
            QTest::qWait(20);
        QVERIFY(w->iniciado());
        QVERIFY(resumo->text().endsWith(QStringLiteral("nenhum ciclo executado")));

        // Every move of the bar while a run posts: what the bar says beside the status line.
        QStringList barras, emItens;
        connect(barra, &QProgressBar::valueChanged, this, [&] {
            if (!barra->isTextVisible())
                return;
            barras << barra->text();
            if (informacoes->text().contains(QStringLiteral("Incluindo itens")))
                emItens << barra->text();
        });
        // What the window shows once each run ended (the window hears of it first).
        QStringList depois, barraDepois;
        connect(s.engine(), &SyncEngine::cicloConcluido, this, [&] {
            depois << informacoes->text();
            barraDepois << barra->text();
        });

        ctl<ToggleSwitch>(w, "tsOnline")->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(depois.filter(QStringLiteral(": 0 pendência(s) lida(s)")).size() >= 1, 120000);

        const QString hora = QStringLiteral("\\d\\d:\\d\\d:\\d\\d");
        // The run that posted the day: every row read was posted (salesgen adds rows beside the coupons).
        const QRegularExpression postou(
            QStringLiteral("^Último ciclo às %1: (\\d+) pendência\\(s\\) lida\\(s\\), \\1 lançado\\(s\\), 0 "
                           "pendente\\(s\\), 0 em espera, 0 com falha$")
                .arg(hora));
        const int run = int(depois.indexOf(postou));
        QVERIFY2(run >= 0, qPrintable(depois.join(QLatin1Char('\n'))));
        const int lidos = postou.match(depois.at(run)).captured(1).toInt();
        QVERIFY(lidos >= kCupons);
        QCOMPARE(barraDepois.at(run), QStringLiteral("Último ciclo: %1 de %1 lançado(s)").arg(lidos));
        QCOMPARE(barraDepois.last(), QStringLiteral("Último ciclo: nenhuma pendência"));

        // While the coupons were posted the bar counted them, never past its end, and said so.
        const QRegularExpression cupom(QStringLiteral("^Cupom (\\d+) de (\\d+)$"));
        QVERIFY(!emItens.isEmpty());
        for (const QString& b : std::as_const(emItens)) {
            const QRegularExpressionMatch m = cupom.match(b);
            QVERIFY2(m.hasMatch(), qPrintable(b));
            QVERIFY2(m.captured(1).toInt() <= m.captured(2).toInt(), qPrintable(b));
        }
        QVERIFY2(barras.contains(QStringLiteral("Cupom %1 de %1").arg(lidos)), qPrintable(barras.join('|')));

        // Between runs the status line and the bar keep the last run's figures; the line under the bar the
        // totals since the start.
        QVERIFY(!w->aguardandoTerminoProcessos());
        QVERIFY2(QRegularExpression(QStringLiteral("^Último ciclo às %1: 0 pendência").arg(hora))
                     .match(informacoes->text())
                     .hasMatch(),
                 qPrintable(informacoes->text()));
        QCOMPARE(barra->text(), QStringLiteral("Último ciclo: nenhuma pendência"));
        QVERIFY2(QRegularExpression(QStringLiteral(": %1 lançado\\(s\\) em \\d+ ciclo\\(s\\), 0 cupom\\(ns\\) com "
                                                   "falha; último ciclo às %2$")
                                        .arg(lidos)
                                        .arg(hora))
                     .match(resumo->text())
                     .hasMatch(),
                 qPrintable(resumo->text()));

        // Offline the status line and the bar are cleared; the totals stay.
        const QString totais = resumo->text();
        ctl<ToggleSwitch>(w, "tsOnline")->setChecked(false);
        QTRY_VERIFY_WITH_TIMEOUT(!w->aguardandoTerminoProcessos(), 30000);
        QCOMPARE(informacoes->text(), QString());
        QCOMPARE(barra->value(), 0);
        QVERIFY(!barra->isTextVisible());
        QCOMPARE(resumo->text(), totais);
    }
};

QTEST_MAIN(TestWindowRuns)
#include "TestWindowRuns.moc"
