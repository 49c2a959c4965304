// Broken TAV_VARNO_SYNC.ini files: what cannot be read leaves the setting as it was (the defaults of the
// "Parâmetros" tab), what can be read is taken, and saving afterwards keeps the rest of the file.

#include "context/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString corpus(const QString& name) {
    return QStringLiteral(VARNO_SOURCE_DIR "/tests/badinput/settings/") + name;
}

// The state before reading: every switch on except the shutdown switch, which has no current state.
ParametrosIni antes() {
    ParametrosIni p;
    p.iniAutomatico = p.enviaEmail = p.leChequeCMC7 = p.iniMinimizado = true;
    p.pastaServico = QStringLiteral("padrao");
    return p;
}

} // namespace

class TestBadSettings : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void corpusFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("minuto");
        QTest::addColumn<bool>("botao");
        // IniAutomatico, enviaEmail, leChequeCMC7, IniMinimizado as read
        QTest::addColumn<QList<bool>>("chaves");
        const QList<bool> mantidas{true, true, true, true};
        QTest::newRow("garbage") << "garbage.ini"
                                 << ""
                                 << "" << false << mantidas;
        QTest::newRow("binary") << "binary.ini"
                                << ""
                                << "" << false << mantidas;
        QTest::newRow("no section") << "no-section.ini"
                                    << ""
                                    << "" << false << mantidas;
        QTest::newRow("broken headers") << "broken-headers.ini"
                                        << ""
                                        << "45" << false << mantidas;
        QTest::newRow("wrong types") << "wrong-types.ini"
                                     << "vinte e duas"
                                     << "-1" << false << mantidas;
        QTest::newRow("duplicate keys: the first counts") << "duplicate-keys.ini"
                                                          << "22"
                                                          << "" << true << mantidas;
        // As the Windows profile API reads integers, the digits before a NUL count.
        QTest::newRow("NUL bytes") << "nul-bytes.ini" << QStringLiteral("2") + QChar(0) + QStringLiteral("3")
                                   << QString(QChar(0)) << true << mantidas;
        QTest::newRow("BOM, CR LF, other case") << "bom-crlf-case.ini"
                                                << "07"
                                                << "05" << true << mantidas;
        QTest::newRow("long values") << "long-values.ini" << QString(4000, QLatin1Char('9'))
                                     << QString(4000, QLatin1Char('x')) << false << mantidas;
    }
    void corpusFiles() {
        QFETCH(QString, file);
        QFETCH(QString, hora);
        QFETCH(QString, minuto);
        QFETCH(bool, botao);
        QFETCH(QList<bool>, chaves);
        ParametrosIni p = antes();
        QVERIFY(SettingsFile::LeIni(corpus(file), &p));
        QCOMPARE(p.hora, hora);
        QCOMPARE(p.minuto, minuto);
        QCOMPARE(p.botao, botao);
        QCOMPARE((QList<bool>{p.iniAutomatico, p.enviaEmail, p.leChequeCMC7, p.iniMinimizado}), chaves);

        // Saving over the broken file writes the settings and keeps the lines it did not understand.
        const QString copia = m_dir.filePath(file);
        QFile::remove(copia);
        QVERIFY(QFile::copy(corpus(file), copia));
        QFile::setPermissions(copia, QFile::ReadOwner | QFile::WriteOwner);
        p.hora = QStringLiteral("21");
        QString erro;
        QVERIFY2(SettingsFile::GravaIni(copia, p, &erro), qPrintable(erro));
        ParametrosIni relido = antes();
        QVERIFY(SettingsFile::LeIni(copia, &relido));
        QCOMPARE(relido.hora, QStringLiteral("21"));
        QCOMPARE(relido.minuto, p.minuto);
        QCOMPARE(relido.botao, p.botao);
        if (file == QLatin1String("garbage.ini")) {
            QFile f(copia);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll().contains("{\"Hora\": 22}"));
        }
    }

    // Files that are not there or cannot be read: nothing changes, and the automatic shutdown default applies.
    void unreadable_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("a folder") << "folder";
    }
    void unreadable() {
        QFETCH(QString, kind);
        const QString path = m_dir.filePath(QStringLiteral("unreadable-") + kind + QStringLiteral(".ini"));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        ParametrosIni p = antes();
        QVERIFY(!SettingsFile::LeIni(path, &p));
        QCOMPARE(p.iniAutomatico, true);
        QCOMPARE(p.pastaServico, QStringLiteral("padrao"));
        QVERIFY(SettingsFile::ParametrizarFecharAutomatico(&p));
        QCOMPARE(p.hora + p.minuto, QStringLiteral("2359"));
    }

    // A value of many megabytes is read whole, without trouble; it simply never matches a time.
    void hugeValue() {
        const QString path = m_dir.filePath(QStringLiteral("huge.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[TAV_VARNO_SYNC]\nHora=" + QByteArray(16 << 20, '7') +
                "\nMinuto=05\nIniAutomatico=" + QByteArray(1 << 20, '1') + "\n");
        f.close();
        ParametrosIni p = antes();
        p.iniAutomatico = false;
        QVERIFY(SettingsFile::LeIni(path, &p));
        QCOMPARE(p.hora.size(), 16 << 20);
        QCOMPARE(p.minuto, QStringLiteral("05"));
        QCOMPARE(p.iniAutomatico, false); // not an integer: the value stays
    }
};

QTEST_GUILESS_MAIN(TestBadSettings)
#include "TestBadSettings.moc"
