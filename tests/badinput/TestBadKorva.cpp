// Broken KORVA.XML files: each one is refused with a reason, or read with nothing of its first row lost,
// and the program itself ends with the configuration message instead of going on or crashing.

#include "config/KorvaConfig.h"
#include "config/Scrambling.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Feeds KorvaConfig damaged, odd and oversized files and checks what load() answers, then starts
// the built program on some of the same files to see it stop. Small inputs come from the source
// tree through corpus(); the oversized ones are built in m_dir, with fieldsXml() supplying valid
// metadata. A refused file must leave the object closed and without columns, an accepted one must
// give its values back whole. The program test finds its executable through the VARNO_BIN_DIR
// environment variable. Status is registered here because a column of the data table needs a
// metatype.
Q_DECLARE_METATYPE(KorvaConfig::Status)

namespace {

QString corpus(const QString& name) {
    return QStringLiteral(VARNO_SOURCE_DIR "/tests/badinput/korva/") + name;
}

// One FIELD per column number from 1 to kColumnCount, since load() refuses metadata that lacks a
// column it needs, such as CAMPO_01.
QByteArray fieldsXml() {
    QByteArray f;
    for (int n = 1; n <= KorvaConfig::kColumnCount; ++n)
        f += "<FIELD attrname=\"" + KorvaConfig::columnName(n).toLatin1() + "\" fieldtype=\"string\" WIDTH=\"255\"/>";
    return f;
}

} // namespace

class TestBadKorva : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    // Every file of the corpus: the status, and either a reason or the values of the first row intact.
    void corpusFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<KorvaConfig::Status>("status");
        QTest::addColumn<QString>("detail");  // part of the reason, for a refused file
        QTest::addColumn<QString>("campo01"); // decoded CAMPO_01, for a file that opens
        using S = KorvaConfig::Status;
        // The empty last value of a refused row is a filler: corpusFiles returns before it looks
        // at campo01.
        QTest::newRow("empty") << "empty.xml" << S::Unreadable << "vazio"
                               << "";
        QTest::newRow("only blanks") << "only-blanks.xml" << S::Unreadable << "vazio"
                                     << "";
        QTest::newRow("not xml") << "not-xml.xml" << S::Unreadable << "XML inválido"
                                 << "";
        QTest::newRow("binary") << "binary.xml" << S::Unreadable << "XML inválido"
                                << "";
        QTest::newRow("truncated") << "truncated.xml" << S::Unreadable << "XML inválido"
                                   << "";
        QTest::newRow("wrong root") << "wrong-root.xml" << S::Unreadable << "DATAPACKET"
                                    << "";
        // A web page in place of the file is expected to fail on its root name, which tells the
        // reader more than a syntax error would.
        QTest::newRow("html") << "html.xml" << S::Unreadable << "DATAPACKET"
                              << "";
        QTest::newRow("two roots") << "two-roots.xml" << S::Unreadable << "XML inválido"
                                   << "";
        QTest::newRow("unclosed row") << "unclosed-row.xml" << S::Unreadable << "XML inválido"
                                      << "";
        QTest::newRow("no fields") << "no-fields.xml" << S::Unreadable << "CAMPO_01 ausente"
                                   << "";
        QTest::newRow("missing CAMPO_01") << "missing-campo-01.xml" << S::Unreadable << "CAMPO_01 ausente"
                                          << "";
        QTest::newRow("missing CAMPO_60") << "missing-campo-60.xml" << S::Unreadable << "CAMPO_60 ausente"
                                          << "";
        QTest::newRow("character reference to NUL") << "invalid-char-reference.xml" << S::Unreadable << "XML inválido"
                                                    << "";
        QTest::newRow("duplicate attribute") << "duplicate-attribute.xml" << S::Unreadable << "XML inválido"
                                             << "";
        QTest::newRow("undefined entity") << "undefined-entity.xml" << S::Unreadable << "XML inválido"
                                          << "";
        QTest::newRow("unknown encoding") << "unknown-encoding.xml" << S::Unreadable << "XML inválido"
                                          << "";
        QTest::newRow("utf-16 declared, utf-8 bytes") << "utf16-no-declared-bom.xml" << S::Unreadable << "XML inválido"
                                                      << "";
        // Nested entities that multiply when expanded: the parser has to give up with an error
        // instead of filling the memory.
        QTest::newRow("billion laughs") << "billion-laughs.xml" << S::Unreadable << "XML inválido"
                                        << "";
        QTest::newRow("external entity") << "external-entity.xml" << S::Unreadable << "XML inválido"
                                         << "";
        // Files that open: a row or rows missing leave every column empty; the rest keep the values whole.
        QTest::newRow("no ROWDATA") << "no-rowdata.xml" << S::Ok << ""
                                    << "";
        QTest::newRow("no ROW") << "no-row.xml" << S::Ok << ""
                                << "";
        // CAMPO_59 is the one column tested here whose absence is accepted; corpusFiles leaves it
        // out of its column check for this reason.
        QTest::newRow("only CAMPO_59 missing") << "only-campo-59-missing.xml" << S::Ok << ""
                                               << "localhost";
        QTest::newRow("value longer than 255") << "value-longer-than-255.xml" << S::Ok << ""
                                               << "localhost";
        QTest::newRow("wide scrambled characters") << "wide-scrambled-chars.xml" << S::Ok << ""
                                                   << "localhost";
        // Opens because the byte order mark tells the encoding; the earlier row that declares
        // UTF-16 over UTF-8 bytes is refused.
        QTest::newRow("utf-16 with BOM") << "utf16-bom.xml" << S::Ok << ""
                                         << "localhost";
        QTest::newRow("latin-1 declared") << "latin1-declared.xml" << S::Ok << ""
                                          << "localhost";
        QTest::newRow("good") << "good.xml" << S::Ok << ""
                              << "localhost";
    }
    void corpusFiles() {
        QFETCH(QString, file);
        QFETCH(KorvaConfig::Status, status);
        QFETCH(QString, detail);
        QFETCH(QString, campo01);
        QVERIFY2(QFile::exists(corpus(file)), qPrintable(file));
        KorvaConfig cfg;
        QString why;
        QCOMPARE(cfg.load(corpus(file), &why), status);
        if (status != KorvaConfig::Status::Ok) {
            QVERIFY2(why.contains(detail), qPrintable(why));
            // A file may break after good parts were read, as a truncated one does, so a refusal
            // must also leave no column behind.
            QVERIFY(!cfg.isOpen());
            QVERIFY(!cfg.hasColumn(1));
            return;
        }
        QVERIFY(cfg.isOpen());
        QCOMPARE(cfg.decoded(1), campo01);
        // Columns come from the metadata, not from a row, so they are expected even for the files
        // without ROWDATA or ROW.
        for (int n = 1; n <= KorvaConfig::kColumnCount; ++n)
            QVERIFY(n == 59 || cfg.hasColumn(n));
    }

    // What a broken file must not lose: long values whole, scrambled characters above Latin-1 only their
    // high byte, the password with every XML-special character.
    void valuesKept() {
        // One object takes three loads, so the later checks also depend on load() replacing what
        // the previous file left.
        KorvaConfig cfg;
        QCOMPARE(cfg.load(corpus(QStringLiteral("value-longer-than-255.xml"))), KorvaConfig::Status::Ok);
        // 7 + 600 + 4 = 611 characters, so a reader that cut values at 255 would lose the file
        // extension.
        QCOMPARE(cfg.decoded(5), QStringLiteral("/dados/") + QString(600, QLatin1Char('x')) + QStringLiteral(".fdb"));
        QCOMPARE(cfg.decoded(48), QStringLiteral("senha;'\"<>&"));
        QCOMPARE(cfg.load(corpus(QStringLiteral("wide-scrambled-chars.xml"))), KorvaConfig::Status::Ok);
        QCOMPARE(cfg.raw(2).size(), 4); // three characters, the last a surrogate pair
        // Decoding must work on the very characters raw() returns, with no conversion to an 8-bit
        // encoding in between.
        QCOMPARE(cfg.decoded(2), Scrambling::Decrypt1(cfg.raw(2)));
        QCOMPARE(cfg.load(corpus(QStringLiteral("utf16-bom.xml"))), KorvaConfig::Status::Ok);
        QCOMPARE(cfg.decoded(48), QStringLiteral("senha;'\"<>&"));
    }

    // Large files are read as a stream: only the first row counts, the rest is skipped.
    void hugeFiles_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<int>("campo02Size");
        // Eight letters whose scrambled form is also eight characters long, hence the 8 expected
        // wherever this row comes first.
        const QByteArray first =
            "<ROW CAMPO_02=\"" + Scrambling::Encrypt1(QStringLiteral("primeira")).toUtf8() + "\"/>";
        // The later rows hold one character, so a reader that kept the last row would give size 1
        // instead of 8.
        QTest::newRow("300 thousand rows") << first + QByteArray("<ROW CAMPO_02=\"x\"/>").repeated(300000) << 8;
        // 32 shifted left by 20 is 33,554,432 plain ASCII bytes, hence as many characters in the
        // QString.
        QTest::newRow("one 32 MB value") << "<ROW CAMPO_02=\"" + QByteArray(32 << 20, 'a') + "\"/>" << (32 << 20);
        // Two hyphens in a row are not allowed inside an XML comment, so the filler becomes -a-a-a
        // and the file stays well formed.
        QTest::newRow("32 MB of comments")
            << first + QByteArray("<!-- ") + QByteArray(32 << 20, '-').replace("--", "-a") + " -->" << 8;
    }
    void hugeFiles() {
        QFETCH(QByteArray, row);
        QFETCH(int, campo02Size);
        const QString path = m_dir.filePath(QStringLiteral("huge.xml"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fieldsXml() +
                "</FIELDS><PARAMS/></METADATA><ROWDATA>" + row + "</ROWDATA></DATAPACKET>");
        f.close();
        row = {}; // the file only
        KorvaConfig cfg;
        QString why;
        QCOMPARE(cfg.load(path, &why), KorvaConfig::Status::Ok);
        QCOMPARE(cfg.raw(2).size(), campo02Size);
    }

    // The program refuses to start on a broken file: an exit code, the message naming the file, no cycle.
    void programStops_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("empty") << "empty.xml";
        QTest::newRow("truncated") << "truncated.xml";
        QTest::newRow("wrong root") << "wrong-root.xml";
        QTest::newRow("missing CAMPO_60") << "missing-campo-60.xml";
        QTest::newRow("billion laughs") << "billion-laughs.xml";
        QTest::newRow("binary") << "binary.xml";
    }
    void programStops() {
        QFETCH(QString, file);
        QTemporaryDir folder;
        QVERIFY(QFile::copy(corpus(file), folder.filePath(QStringLiteral("KORVA.XML"))));
        QProcess p;
        // The message may go to standard output or to the error channel; merged, one readAll()
        // finds it in both cases.
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The single-instance lock lives in the temporary folder: a private one keeps other copies of
        // the program on this machine out of the way.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), folder.path());
        env.insert(QStringLiteral("VARNO_LOCK_DIR"), folder.path());
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("VARNO_BIN_DIR") + QStringLiteral("/TAV_VARNO_SYNC"),
                {QStringLiteral("--headless"), QStringLiteral("--once"), QStringLiteral("--config"), folder.path(),
                 QStringLiteral("--settings"), folder.filePath(QStringLiteral("TAV_VARNO_SYNC.ini"))});
        // Also false when the program could not be started, for example with VARNO_BIN_DIR unset;
        // a program that keeps retrying fails here after 60 seconds.
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAll());
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() != 0, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("Não foi possível abrir arquivo KORVA.XML")), qPrintable(out));
        QVERIFY2(!QFile::exists(folder.filePath(QStringLiteral("TAV_VARNO_SYNC.ini"))), "the program went on");
    }
};

// No window is involved, so a QCoreApplication is enough. The moc include below is needed because
// the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TestBadKorva)
#include "TestBadKorva.moc"
