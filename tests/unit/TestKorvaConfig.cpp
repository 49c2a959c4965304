/*
 * Checks the scrambled KORVA.XML settings from the character arithmetic up to the korva command
 * line tool. The scrambling is tested by itself first, then KorvaConfig writes files that it loads
 * again, and it also loads packets and broken files built here byte by byte. The tool tests start
 * the real program on files in a temporary folder shared by the whole class, then load the result
 * with KorvaConfig to see what was stored. File permissions, text conversions, install paths and
 * the version string are covered too. The tool is found through the VARNO_BIN_DIR environment
 * variable, which must be set before the run.
 */
#include "app/Version.h"
#include "config/InstallDir.h"
#include "config/KorvaConfig.h"
#include "config/Scrambling.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace Scrambling;

class TestKorvaConfig : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so files stay between rows and between slots. A slot must
    // therefore use a name of its own, or rewrite or remove the file before relying on its state.
    QTemporaryDir m_dir;

    // With VARNO_BIN_DIR unset this becomes "/korva", and the tool tests fail when the process
    // does not start.
    static QString korvaTool() { return qEnvironmentVariable("VARNO_BIN_DIR") + QStringLiteral("/korva"); }

    // Runs the korva tool with input on its standard input; the exit code, or -1 when it did not end.
    static int runKorva(const QStringList& args, const QByteArray& input, QString* output = nullptr) {
        QProcess korva;
        // Messages on standard error land in output together with standard output, so callers can
        // look for a text without knowing its channel.
        korva.setProcessChannelMode(QProcess::MergedChannels);
        korva.start(korvaTool(), args);
        if (!korva.waitForStarted())
            return -1;
        korva.write(input);
        // Gives the tool its end of input. Without it a tool that reads on would wait until the
        // timeout, and the "end of input" row could not be tested.
        korva.closeWriteChannel();
        // A crash also counts as not ended, so -1 cannot be mistaken for one of the tool's own
        // exit codes. After a timeout the QProcess destructor kills the process.
        if (!korva.waitForFinished(30000) || korva.exitStatus() != QProcess::NormalExit)
            return -1;
        if (output)
            *output = QString::fromUtf8(korva.readAll());
        return korva.exitCode();
    }

    // An unreadable file and an empty one both give an empty array, so the result only means
    // something next to known content.
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A file with every column set, as an operator leaves it.
    QString writeFullFile(const QString& name, QMap<int, QString>* values) {
        const QString path = m_dir.filePath(name);
        values->clear();
        // Each column gets a different text with accents, so a value that lands in the wrong
        // column or loses its Latin-1 codes shows up.
        for (int n = 1; n <= KorvaConfig::kColumnCount; ++n)
            values->insert(n, QStringLiteral("valor %1 ação").arg(n));
        QString error;
        // Column 59 is passed as one to leave out of the file, which gives the callers a file with
        // an absent column to preserve.
        if (!KorvaConfig::write(path, *values, &error, {59}))
            qFatal("cannot write fixture: %s", qPrintable(error));
        // Brings the map in line with the file: values.value(59) is now an empty string, the same
        // as decoded(59) for the absent column.
        values->remove(59);
        return path;
    }

    // Stores the bytes untouched, with no scrambling or XML handling. Opening for writing
    // truncates, so a name can be used again by the next row; the QFile destructor closes the file
    // before the caller reads it.
    QString writeText(const QString& name, const QByteArray& content) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write(content);
        return path;
    }

private slots:
    void scramblingRoundTrip_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<quint16>("key");
        QTest::newRow("ascii") << QStringLiteral("C:\\Tavarix\\DADOS.FDB") << kKorvaKeyWord;
        QTest::newRow("latin1 accents") << QStringLiteral("São Paulo ção") << kKorvaKeyWord;
        QTest::newRow("loja date key") << QStringLiteral("13/12/2026 08:00:00") << kLojaDateKeyWord;
        // Codes 1 to 255 in one string, to show that each of them survives the round trip; code 0
        // is left out.
        QTest::newRow("every latin1 code") << [] {
            QString s;
            for (int c = 1; c < 256; ++c)
                s.append(QChar(c));
            return s;
        }() << kKorvaKeyWord;
        QTest::newRow("empty") << QString() << kKorvaKeyWord;
    }
    // The same call with the same key both scrambles and restores, so one function serves both
    // directions. The length must not change, and a text that is not empty must come out
    // different.
    void scramblingRoundTrip() {
        QFETCH(QString, plain);
        QFETCH(quint16, key);
        const QString scrambled = BinaryMethod(plain, key);
        QCOMPARE(scrambled.size(), plain.size());
        if (!plain.isEmpty())
            QVERIFY(scrambled != plain);
        QCOMPARE(BinaryMethod(scrambled, key), plain);
    }

    void scramblingRules() {
        // Only the high byte of the key word counts; a zero high byte leaves everything as stored.
        QCOMPARE(BinaryMethod(QStringLiteral("abc"), 0x00FF), QStringLiteral("abc"));
        // 'A' is 0x41, and 0x41 XOR 0x01 is 0x40, the '@'. The next line changes only the low byte
        // of the key word and must give the same result.
        QCOMPARE(BinaryMethod(QStringLiteral("A"), 0x0100), QStringLiteral("@"));
        QCOMPARE(BinaryMethod(QStringLiteral("A"), 0x01FF), QStringLiteral("@"));
        // Codes above 255 lose their high byte.
        QCOMPARE(BinaryMethod(QString(QChar(0x0141)), 0x0100), QString(QChar(0x40)));
        // A zero high byte in either key word would turn the scrambling into a plain copy, as the
        // first check above shows. The two must also differ, so that text scrambled with one is
        // not restored by the other.
        QVERIFY((kKorvaKeyWord >> 8) != 0 && (kLojaDateKeyWord >> 8) != 0);
        QVERIFY((kKorvaKeyWord >> 8) != (kLojaDateKeyWord >> 8));
    }

    void decryptDate_data() {
        QTest::addColumn<QString>("plain");
        QTest::newRow("date") << QStringLiteral("01/02/2026");
        // Ten digits and the slash are the whole plain alphabet, which is why the scrambled one is
        // checked for 11 characters.
        QTest::newRow("all digits") << QStringLiteral("0123456789/");
        QTest::newRow("empty") << QString();
    }
    // Dates use a character substitution with separate functions for each direction, unlike
    // BinaryMethod. Both return whether every character could be mapped, and an empty date is
    // valid.
    void decryptDate() {
        QFETCH(QString, plain);
        QString scrambled, back;
        QVERIFY(EncryptDate(plain, &scrambled));
        QVERIFY(DecryptDate(scrambled, &back));
        QCOMPARE(back, plain);
        QCOMPARE(QString::fromUtf16(kDateScrambledAlphabet).size(), 11);
    }
    void decryptDateRejectsForeignCharacter() {
        // The preset text shows that a refused conversion leaves the output alone, so a caller
        // never sees a half-converted date.
        QString out = QStringLiteral("untouched");
        QVERIFY(!DecryptDate(QStringLiteral("01/02/2026"), &out)); // plain digits are not in the scrambled alphabet
        QCOMPARE(out, QStringLiteral("untouched"));
    }

    void writeAndRead() {
        const QString path = m_dir.filePath(QStringLiteral("KORVA.XML"));
        QString error;
        // The path in column 5 has an ampersand, quotes and angle brackets, so the test also
        // covers the XML escaping of what the scrambling produces.
        QVERIFY2(KorvaConfig::write(path,
                                    {{1, QStringLiteral("localhost")},
                                     {5, QStringLiteral("/dados/erp & \"teste\" <1>.fdb")},
                                     {14, QStringLiteral("s3nh@;}")},
                                     {20, QStringLiteral("2500,50")}},
                                    &error),
                 qPrintable(error));
        // Nothing is stored in the clear.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(!text.contains("localhost"));
        QVERIFY(!text.contains("s3nh"));

        KorvaConfig cfg;
        QCOMPARE(cfg.load(path), KorvaConfig::Status::Ok);
        QCOMPARE(cfg.decoded(1), QStringLiteral("localhost"));
        QCOMPARE(cfg.decoded(5), QStringLiteral("/dados/erp & \"teste\" <1>.fdb"));
        QCOMPARE(cfg.decoded(14), QStringLiteral("s3nh@;}"));
        // Column 77 was not given to write, and an unset column reads as an empty string.
        QCOMPARE(cfg.decoded(77), QString());
        // Without a list of columns to leave out, write declares them all, so even the optional
        // column 59 exists here although it has no value.
        QVERIFY(cfg.hasColumn(59));
    }

    // KORVA.XML as the ERP's configuration tool saves it: the client dataset's XML data packet in its default
    // form (one line, no encoding declaration, the values as raw 8-bit bytes, which the scrambling makes
    // anything but UTF-8) or in its UTF-8 form, with the row's RowState or without, CR LF after the root,
    // and the same bytes declared in a single-byte code page. Every column decodes to what was scrambled.
    void clientDatasetForms_data() {
        // Each row changes the declaration, the byte encoding, the RowState attribute or the bytes
        // after the root, while the settings stay the same.
        QTest::addColumn<QByteArray>("declaration");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<bool>("rowState");
        QTest::addColumn<QByteArray>("afterRoot");
        const QByteArray plainDecl = "<?xml version=\"1.0\" standalone=\"yes\"?>";
        QTest::newRow("default form") << plainDecl << false << true << QByteArray();
        QTest::newRow("default form, no RowState") << plainDecl << false << false << QByteArray();
        QTest::newRow("default form, CR LF after the root") << plainDecl << false << true << QByteArray("\r\n");
        QTest::newRow("utf-8 form") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>")
                                    << true << true << QByteArray("\r\n");
        QTest::newRow("utf-8 form, no RowState")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>") << true << false
            << QByteArray();
        QTest::newRow("windows-1252 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>") << false << true
            << QByteArray("\r\n");
        QTest::newRow("ISO-8859-1 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") << false << false << QByteArray();
    }
    void clientDatasetForms() {
        QFETCH(QByteArray, declaration);
        QFETCH(bool, utf8);
        QFETCH(bool, rowState);
        QFETCH(QByteArray, afterRoot);
        // Every Latin-1 character that scrambles to one XML can hold as it is, in one column; the rest of
        // the columns hold settings as an operator types them.
        QString everyCode;
        // Leaves out 0xA0 to 0xBF, the codes that scramble to control characters. The remaining
        // 224 - 32 = 192 characters fit in the declared width of 255.
        for (int c = 0x20; c <= 0xFF; ++c)
            if (c < 0xA0 || c > 0xBF)
                everyCode.append(QChar(c));
        QMap<int, QString> plain;
        // Braces, angle brackets, backslashes and the column number in three places; arg replaces
        // every %1 at once. Some columns are overwritten below with values that are harder to
        // carry.
        for (int n = 1; n <= KorvaConfig::kColumnCount; ++n)
            plain.insert(n, QStringLiteral("valor %1: C:\\Tavarix\\ERP #%1 {ok} <%1>").arg(n));
        plain[1] = QStringLiteral("localhost");
        plain[2] = everyCode;
        plain[5] = QStringLiteral("/dados/ação.fdb");
        plain[14] = QStringLiteral("s3nh@ & \"<x>\" ';|~");
        plain[20] = QStringLiteral("2500,50");
        plain[77] = QString(); // a null field: the client dataset leaves its attribute out

        QString text =
            QString::fromLatin1(declaration) + QStringLiteral("  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
        // Every column is declared, also 77, whose value is missing from the row. Loading looks
        // for the declared columns, so a null field must not be taken for an absent column.
        for (int n = 1; n <= KorvaConfig::kColumnCount; ++n)
            text += QStringLiteral("<FIELD attrname=\"%1\" fieldtype=\"string\" WIDTH=\"255\"/>")
                        .arg(KorvaConfig::columnName(n));
        text += QStringLiteral("</FIELDS><PARAMS/></METADATA><ROWDATA><ROW");
        if (rowState)
            text += QStringLiteral(" RowState=\"4\"");
        for (auto it = plain.cbegin(); it != plain.cend(); ++it) {
            if (it.value().isEmpty())
                continue;
            // Scrambling comes before escaping, since it can itself produce markup characters that
            // need an entity.
            QString value = Encrypt1(it.value());
            // The ampersand has to be replaced first. Done last, it would turn the "&lt;" made
            // from '<' into "&amp;lt;", and the value would be read back wrong.
            value.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
                .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
                .replace(QLatin1Char('>'), QStringLiteral("&gt;"))
                .replace(QLatin1Char('"'), QStringLiteral("&quot;"));
            // Both arguments are filled in a single pass, so a percent sign followed by a digit in
            // the scrambled value is not taken for a placeholder.
            text += QStringLiteral(" %1=\"%2\"").arg(KorvaConfig::columnName(it.key()), value);
        }
        text += QStringLiteral("/></ROWDATA></DATAPACKET>");
        // Scrambled codes stay within one byte, so toLatin1 loses nothing and writes one byte per
        // character, while toUtf8 writes two for codes above 0x7F.
        const QByteArray bytes = (utf8 ? text.toUtf8() : text.toLatin1()) + afterRoot;
        QVERIFY(!bytes.contains('\n') || bytes.endsWith("\r\n")); // one line
        if (!utf8) {                                              // the raw 8-bit values are not UTF-8
            QStringDecoder toUtf16(QStringDecoder::Utf8);
            // The decoder works only when its result is converted to a QString. Without this
            // variable hasError would be asked before anything was decoded.
            const QString ignored = toUtf16(bytes);
            // Guards the fixture itself: if these bytes happened to be valid UTF-8, the rows would
            // no longer test the reading of raw 8-bit values.
            QVERIFY(toUtf16.hasError());
        }

        const QString path = writeText(QStringLiteral("client-dataset.xml"), bytes);
        KorvaConfig cfg;
        QString detail;
        QCOMPARE(cfg.load(path, &detail), KorvaConfig::Status::Ok);
        QVERIFY2(detail.isEmpty(), qPrintable(detail));
        // Covers column 77 as well, where both sides are empty.
        for (int n = 1; n <= KorvaConfig::kColumnCount; ++n)
            QCOMPARE(cfg.decoded(n), plain.value(n));
    }

    // The file holds the database passwords, only scrambled: nobody but its owner may read it, whether it
    // is new or replaces a file that others could read, and whatever the umask.
    void writtenFileIsOwnerOnly_data() {
        QTest::addColumn<bool>("viaTool");
        QTest::addColumn<bool>("replacesOpenFile");
        QTest::newRow("korva write, new file") << true << false;
        QTest::newRow("korva write over a 0644 file") << true << true;
        QTest::newRow("KorvaConfig::write, new file") << false << false;
        QTest::newRow("KorvaConfig::write over a 0644 file") << false << true;
    }
    void writtenFileIsOwnerOnly() {
        QFETCH(bool, viaTool);
        QFETCH(bool, replacesOpenFile);
        const QString path =
            m_dir.filePath(QStringLiteral("modo-%1-%2.xml").arg(int(viaTool)).arg(int(replacesOpenFile)));
        // The folder outlives the row, so the "new file" rows make sure that nothing is there
        // first.
        QFile::remove(path);
        if (replacesOpenFile) {
            QString error;
            QVERIFY2(KorvaConfig::write(path, {{5, QStringLiteral("/dados/velho.fdb")}}, &error), qPrintable(error));
            // Opens the file to 0644 after writing, because write itself leaves it readable by the
            // owner only.
            QVERIFY(QFile::setPermissions(path,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        if (viaTool) {
            QProcess korva;
            // The "-" after erp-password makes the tool read the password from standard input,
            // where the line written below supplies it.
            korva.start(qEnvironmentVariable("VARNO_BIN_DIR") + QStringLiteral("/korva"),
                        {QStringLiteral("write"), path, QStringLiteral("erp-server=localhost"),
                         QStringLiteral("erp-password=-")});
            QVERIFY2(korva.waitForStarted(), qPrintable(korva.errorString()));
            korva.write("segredo\n");
            korva.closeWriteChannel();
            QVERIFY(korva.waitForFinished(30000));
            QVERIFY2(korva.exitCode() == 0, korva.readAllStandardError().constData());
        } else {
            QString error;
            QVERIFY2(
                KorvaConfig::write(path, {{1, QStringLiteral("localhost")}, {14, QStringLiteral("segredo")}}, &error),
                qPrintable(error));
        }
        // ReadUser/WriteUser repeat the owner's bits for the running user.
        QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        KorvaConfig cfg;
        QCOMPARE(cfg.load(path), KorvaConfig::Status::Ok);
        // Column 14 is what the tool calls erp-password, so both ways of writing must end with the
        // same stored value.
        QCOMPARE(cfg.decoded(14), QStringLiteral("segredo"));
    }

    // Changing one setting of an existing file keeps every other one, also the columns the file leaves out.
    void toolKeepsOtherSettings() {
        QMap<int, QString> values;
        const QString path = writeFullFile(QStringLiteral("mantem.xml"), &values);
        QString output;
        // One setting comes from standard input and the other from the command line, in a single
        // write. Both must arrive and the rest must stay.
        QCOMPARE(runKorva({QStringLiteral("write"), path, QStringLiteral("pos-password=-"),
                           QStringLiteral("erp-server=erp.loja")},
                          "nova senha\n", &output),
                 0);
        // pos-password is column 48 and erp-server column 1. The map is changed in the same way as
        // the file, then compared column by column.
        values[48] = QStringLiteral("nova senha");
        values[1] = QStringLiteral("erp.loja");
        KorvaConfig cfg;
        QCOMPARE(cfg.load(path), KorvaConfig::Status::Ok);
        for (int n = 1; n <= KorvaConfig::kColumnCount; ++n) {
            // Column 59 was absent before the write and must still be absent: the tool may not add
            // it with an empty value.
            QCOMPARE(cfg.hasColumn(n), n != 59);
            QCOMPARE(cfg.decoded(n), values.value(n));
        }
    }

    // An empty password is refused, the file left as it was, unless it is asked for by name.
    void toolRefusesEmptyPassword_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("stored");
        QTest::newRow("empty line") << QStringList{QStringLiteral("pos-password=-")} << QByteArray("\n") << false;
        QTest::newRow("end of input") << QStringList{QStringLiteral("pos-password=-")} << QByteArray() << false;
        // Passwords are read one line each, in the order of the arguments. The first is good and
        // the second empty, and the first must not be stored either.
        QTest::newRow("second of two lines")
            << QStringList{QStringLiteral("erp-password=-"), QStringLiteral("pos-password=-")}
            << QByteArray("primeira\n\n") << false;
        QTest::newRow("on the command line") << QStringList{QStringLiteral("pos-password=")} << QByteArray() << false;
        // The same empty line as in the first row, accepted only because of the option.
        QTest::newRow("asked for") << QStringList{QStringLiteral("--allow-empty-password"),
                                                  QStringLiteral("pos-password=-")}
                                   << QByteArray("\n") << true;
    }
    void toolRefusesEmptyPassword() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(bool, stored);
        QMap<int, QString> values;
        const QString path = writeFullFile(QStringLiteral("vazia.xml"), &values);
        // Compared byte for byte after a refusal, so even a rewrite with the same settings would
        // be noticed if it changed the file.
        const QByteArray before = contents(path);
        QString output;
        const int code = runKorva(QStringList{QStringLiteral("write"), path} + args, input, &output);
        if (!stored) {
            QVERIFY2(code == 1, qPrintable(output));
            QVERIFY2(output.contains(QStringLiteral("senha vazia")), qPrintable(output));
            QVERIFY2(output.contains(QStringLiteral("--allow-empty-password")), qPrintable(output));
            QCOMPARE(contents(path), before);
            return;
        }
        QVERIFY2(code == 0, qPrintable(output));
        KorvaConfig cfg;
        QCOMPARE(cfg.load(path), KorvaConfig::Status::Ok);
        // The password is now empty, while its neighbour in column 47 shows that the option did
        // not clear anything else.
        QCOMPARE(cfg.decoded(48), QString());
        QCOMPARE(cfg.decoded(47), values.value(47));
    }

    // An existing file that cannot be read is not overwritten, unless its replacement is asked for.
    void toolKeepsUnreadableFile() {
        // Well-formed XML, but not a data packet, so the tool cannot tell which settings it would
        // lose by writing.
        const QString path = writeText(QStringLiteral("ilegivel.xml"), "<CONFIG>meu arquivo</CONFIG>");
        QString output;
        // Exit code 1 with a message that names --replace, so the operator learns how to go on.
        QCOMPARE(runKorva({QStringLiteral("write"), path, QStringLiteral("erp-server=srv")}, {}, &output), 1);
        QVERIFY2(output.contains(QStringLiteral("--replace")), qPrintable(output));
        QCOMPARE(contents(path), QByteArray("<CONFIG>meu arquivo</CONFIG>"));
        QCOMPARE(
            runKorva({QStringLiteral("write"), QStringLiteral("--replace"), path, QStringLiteral("erp-server=srv")}, {},
                     &output),
            0);
        // After the replacement the file is a normal settings file that holds the new value.
        KorvaConfig cfg;
        QCOMPARE(cfg.load(path), KorvaConfig::Status::Ok);
        QCOMPARE(cfg.decoded(1), QStringLiteral("srv"));
    }

    // On a terminal a password is asked for, twice, and what is typed is not echoed.
    void toolAsksPasswordOnTerminal_data() {
        QTest::addColumn<QByteArray>("confirmation");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("confirmed") << QByteArray("s3gr3d0\n") << 0;
        QTest::newRow("not confirmed") << QByteArray("outra\n") << 1;
    }
    void toolAsksPasswordOnTerminal() {
        QFETCH(QByteArray, confirmation);
        QFETCH(int, exitCode);
        QMap<int, QString> values;
        // Written again for each row, so the password confirmed in the first row is not there when
        // the second one starts.
        const QString path = writeFullFile(QStringLiteral("terminal.xml"), &values);
        int master = -1, slave = -1;
        // A pseudo-terminal stands for the operator's: the tool gets the slave side as its
        // standard input and the test types on the master side.
        QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
        // A failed QVERIFY returns from the function at once, so the descriptors are closed by a
        // guard. It is declared before the process and thus runs after the process object has been
        // destroyed.
        auto closeBoth = qScopeGuard([&] {
            ::close(master);
            ::close(slave);
        });
        QProcess korva;
        // Runs in the child after QProcess has set up its pipes and before the tool starts, so
        // dup2 replaces the standard input pipe with the terminal. Only async-signal-safe calls
        // are allowed here. The master copy is closed so that the child does not hold the other
        // end.
        korva.setChildProcessModifier([slave, master] {
            ::dup2(slave, STDIN_FILENO);
            ::close(master);
        });
        korva.start(korvaTool(), {QStringLiteral("write"), path, QStringLiteral("pos-password=-")});
        QVERIFY2(korva.waitForStarted(), qPrintable(korva.errorString()));
        QByteArray prompts;
        // Collects standard error in short waits until the text appears, the tool ends or 30
        // seconds pass. The text is kept from call to call, so a failure message shows the whole
        // dialogue.
        auto waitFor = [&](const char* text) {
            QDeadlineTimer deadline(30000);
            while (!prompts.contains(text) && !deadline.hasExpired() && korva.state() == QProcess::Running) {
                korva.waitForReadyRead(100);
                prompts += korva.readAllStandardError();
            }
            return prompts.contains(text);
        };
        // Typing must wait for the prompt. Characters sent while the terminal still echoes would
        // show up in the output checked below.
        QVERIFY2(waitFor("Senha (pos-password): "), prompts.constData());
        QCOMPARE(::write(master, "s3gr3d0\n", 8), 8);
        // The first prompt does not match inside this one, since "Senha" and "senha" differ in
        // case; each wait really sees its own prompt.
        QVERIFY2(waitFor("Confirme a senha (pos-password): "), prompts.constData());
        QCOMPARE(::write(master, confirmation.constData(), confirmation.size()), confirmation.size());
        QVERIFY(korva.waitForFinished(30000));
        // Picks up what the tool wrote after the last wait, such as the reason for a refusal, for
        // the checks and messages below.
        prompts += korva.readAllStandardError();
        QVERIFY2(korva.exitCode() == exitCode, prompts.constData());

        // What the terminal shows: nothing of what was typed, and its echo back on.
        QByteArray shown;
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        char buffer[256];
        // The master is non-blocking by now, so read returns -1 once nothing is left. The slave is
        // still open in the test, and a blocking read would wait there for ever.
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, n);
        QVERIFY2(!shown.contains("s3gr3d0") && !prompts.contains("s3gr3d0"), shown.constData());
        // Terminal settings belong to the device and outlast the process, so they can be read
        // through the slave after the tool has ended. The echo must be back in both rows, also
        // when the confirmation failed.
        termios mode{};
        QVERIFY(::tcgetattr(slave, &mode) == 0);
        QVERIFY(mode.c_lflag & ECHO);

        KorvaConfig cfg;
        QCOMPARE(cfg.load(path), KorvaConfig::Status::Ok);
        // Only a confirmed password is stored; after a mismatch the old value must still be there.
        QCOMPARE(cfg.decoded(48), exitCode == 0 ? QStringLiteral("s3gr3d0") : values.value(48));
        QCOMPARE(cfg.decoded(47), values.value(47));
    }

    void toolHelp() {
        QString output;
        QCOMPARE(runKorva({QStringLiteral("--help")}, {}, &output), 0);
        QVERIFY2(output.contains(QStringLiteral("korva write")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("--allow-empty-password")), qPrintable(output));
        // An unknown option exits with 2, which keeps wrong usage apart from the 1 of a refused
        // write.
        QCOMPARE(runKorva({QStringLiteral("--bogus")}, {}, &output), 2);
    }

    // Reading a file that others may read warns, once per file however often it is read again.
    void openFileWarnsOnce_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("warnings");
        QTest::newRow("0600") << 0600 << 0;
        QTest::newRow("0400") << 0400 << 0;
        QTest::newRow("0640") << 0640 << 1;
        QTest::newRow("0604") << 0604 << 1;
        // The group may write here but not read, and a warning is expected all the same.
        QTest::newRow("0620") << 0620 << 1;
    }
    void openFileWarnsOnce() {
        QFETCH(int, mode);
        QFETCH(int, warnings);
        // The mode in octal is part of the name, as in aviso-640.xml. Each row thus has a file of
        // its own, and a warning already given for one file cannot silence another row.
        const QString path = m_dir.filePath(QStringLiteral("aviso-%1.xml").arg(mode, 0, 8));
        QString error;
        QVERIFY2(KorvaConfig::write(path, {{1, QStringLiteral("localhost")}}, &error), qPrintable(error));
        QFile::Permissions perms;
        const QFile::Permission bits[] = {QFile::ReadOwner, QFile::WriteOwner, QFile::ExeOwner,
                                          QFile::ReadGroup, QFile::WriteGroup, QFile::ExeGroup,
                                          QFile::ReadOther, QFile::WriteOther, QFile::ExeOther};
        // Runs parallel to bits, index by index. Mode 0640 matches 0400, 0200 and 040 and gives
        // ReadOwner, WriteOwner and ReadGroup.
        const int octal[] = {0400, 0200, 0100, 040, 020, 010, 04, 02, 01};
        for (int i = 0; i < 9; ++i)
            if (mode & octal[i])
                perms |= bits[i];
        QVERIFY(QFile::setPermissions(path, perms));

        // A message handler is a plain function pointer, so the lambda cannot capture anything; a
        // static list is reachable without a capture. It survives from row to row and has to be
        // cleared first.
        static QStringList capturadas;
        capturadas.clear();
        const QtMessageHandler anterior =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
                if (type == QtWarningMsg)
                    capturadas << msg;
            });
        // A new object for each load, so the expected single warning means that what was already
        // reported is remembered outside the instance.
        for (int i = 0; i < 3; ++i) {
            KorvaConfig cfg;
            QCOMPARE(cfg.load(path), KorvaConfig::Status::Ok);
        }
        // The earlier handler goes back before the checks, so that their own messages are not
        // collected in the list.
        qInstallMessageHandler(anterior);
        QCOMPARE(capturadas.size(), warnings);
        if (warnings) {
            QVERIFY2(capturadas.first().contains(path), qPrintable(capturadas.first()));
            // The message gives the mode in octal with a leading zero, for example "permissões
            // 0640".
            QVERIFY2(capturadas.first().contains(QStringLiteral("permissões 0%1").arg(mode, 0, 8)),
                     qPrintable(capturadas.first()));
        }
    }

    void writeRefusesWhatCannotBeStored_data() {
        QTest::addColumn<QString>("value");
        // One character more than the 255 that the client dataset fixture declares as field width.
        QTest::newRow("too long") << QString(256, QLatin1Char('x'));
        // The euro sign is U+20AC. Scrambling would keep only its low byte, so it has to be
        // refused rather than stored as something else.
        QTest::newRow("beyond latin1") << QStringLiteral("€uro");
        // 0xA3 XOR 0x01 is 0xA2, one of the codes from 0xA0 to 0xBF that clientDatasetForms leaves
        // out for the same reason.
        QTest::newRow("scrambles to a control character") << QString(QChar(0xA3 ^ 0x01));
    }
    void writeRefusesWhatCannotBeStored() {
        QFETCH(QString, value);
        QString error;
        QVERIFY(!KorvaConfig::write(m_dir.filePath(QStringLiteral("refused.xml")), {{5, value}}, &error));
        QVERIFY(error.contains(QStringLiteral("CAMPO_05")));
        // A refused value must not leave an empty or partial file behind. This relies on no other
        // test creating refused.xml in the shared folder.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("refused.xml"))));
    }

    void columnsRequired_data() {
        QTest::addColumn<int>("omitted");
        QTest::addColumn<bool>("opens");
        QTest::newRow("CAMPO_59 may be absent") << 59 << true;
        QTest::newRow("CAMPO_60 is required") << 60 << false;
        QTest::newRow("CAMPO_01 is required") << 1 << false;
        QTest::newRow("CAMPO_80 is required") << 80 << false;
    }
    void columnsRequired() {
        QFETCH(int, omitted);
        QFETCH(bool, opens);
        const QString path = m_dir.filePath(QStringLiteral("omit%1.xml").arg(omitted));
        QString error;
        // Writing without the column succeeds in every row; it is the loading that decides whether
        // its absence matters. Leaving a column out wins over giving it a value, as in the row for
        // CAMPO_01.
        QVERIFY(KorvaConfig::write(path, {{1, QStringLiteral("srv")}}, &error, {omitted}));
        KorvaConfig cfg;
        QString detail;
        QCOMPARE(cfg.load(path, &detail) == KorvaConfig::Status::Ok, opens);
        if (!opens) {
            // The detail names the missing column, and a failed load leaves the object closed.
            QVERIFY(detail.contains(KorvaConfig::columnName(omitted)));
            QVERIFY(!cfg.isOpen());
        }
    }

    void badFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not xml") << QByteArray("CAMPO_01=localhost\n");
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><CONFIG><ROW CAMPO_01=\"x\"/></CONFIG>");
        // Ends in the middle of an attribute name, as an interrupted write would leave it.
        QTest::newRow("truncated") << QByteArray("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                                                 "<FIELD attrname=\"CAMPO_01\" fieldtype=\"string\" WID");
        // Well-formed and with the right root, but without the metadata that declares the columns;
        // a value in the row does not make up for that.
        QTest::newRow("no fields") << QByteArray("<DATAPACKET Version=\"2.0\"><ROWDATA><ROW CAMPO_01=\"x\"/></ROWDATA>"
                                                 "</DATAPACKET>");
        // The length is given because the first byte is zero: as a C string the literal would
        // count as empty and repeat the first row.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe", 5);
    }
    void badFiles() {
        QFETCH(QByteArray, content);
        const QString path = writeText(QStringLiteral("bad.xml"), content);
        KorvaConfig cfg;
        QString detail;
        QCOMPARE(cfg.load(path, &detail), KorvaConfig::Status::Unreadable);
        QVERIFY(!detail.isEmpty());
        QVERIFY(!cfg.isOpen());
        // Asking a closed object for a column is allowed and gives an empty string.
        QCOMPARE(cfg.decoded(1), QString());
    }

    void missingFile() {
        KorvaConfig cfg;
        // Neither the folder nor the file exists. A missing file has its own status, apart from
        // Unreadable, so that the user can be given a different message.
        QCOMPARE(cfg.load(m_dir.filePath(QStringLiteral("nada/KORVA.XML"))), KorvaConfig::Status::NotFound);
        QCOMPARE(cfg.load(m_dir.path()), KorvaConfig::Status::NotFound); // a folder is not the file
        QCOMPARE(KorvaConfig::msgNaoEncontrado(), QStringLiteral("KORVA.XML não encontrado"));
        QVERIFY(KorvaConfig::msgNaoAbre().startsWith(QStringLiteral("Não foi possível abrir arquivo KORVA.XML.\n")));
    }

    void conversions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("decimal comma") << QStringLiteral("2500,50") << 2500.5;
        QTest::newRow("integer") << QStringLiteral("300") << 300.0;
        QTest::newRow("blanks around") << QStringLiteral(" 12,5 ") << 12.5;
        // The thousands separator is not accepted, so "2.500,50" gives the default of 300 and not
        // 2500.5.
        QTest::newRow("thousands separator") << QStringLiteral("2.500,50") << 300.0;
        // The point is no decimal sign in the Brazilian locale, so this text also falls back to
        // the default.
        QTest::newRow("decimal point") << QStringLiteral("2500.50") << 300.0;
        QTest::newRow("letters") << QStringLiteral("abc") << 300.0;
        QTest::newRow("empty") << QString() << 300.0;
    }
    void conversions() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // The locale is passed explicitly, so the result does not depend on the settings of the
        // machine that runs the test.
        QCOMPARE(KorvaConvert::StrToFloatDef(text, 300, QLocale(QLocale::Portuguese, QLocale::Brazil)), expected);
    }

    // Blanks around the number are ignored, and a text that is no whole number, or is empty, gives
    // the second argument.
    void integerConversions() {
        QCOMPARE(KorvaConvert::StrToIntDef(QStringLiteral("2"), 0), 2);
        QCOMPARE(KorvaConvert::StrToIntDef(QStringLiteral(" 3 "), 0), 3);
        QCOMPARE(KorvaConvert::StrToIntDef(QStringLiteral("x"), 0), 0);
        QCOMPARE(KorvaConvert::StrToIntDef(QString(), 1), 1);
        QCOMPARE(KorvaConvert::StrToIntDef(QStringLiteral("1,5"), 1), 1);
    }

    void paths() {
        const QString sep = InstallDir::GPathSep();
        // The separator is added only when it is missing, so slash can be applied twice without
        // doubling it. getinstalldir must follow the same rule, with exactly one separator at its
        // end.
        QCOMPARE(InstallDir::slash(QStringLiteral("a")), QStringLiteral("a") + sep);
        QCOMPARE(InstallDir::slash(QStringLiteral("a") + sep), QStringLiteral("a") + sep);
        QVERIFY(InstallDir::getinstalldir().endsWith(sep));
        QVERIFY(!InstallDir::getinstalldir().endsWith(sep + sep));
    }

    void version() {
        const QString v = FN_BuscaVersaoExe();
        // Four groups of digits separated by points, checked on its own so that a malformed
        // project version fails even though both sides of the next comparison would agree.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(v).hasMatch(), qPrintable(v));
        QCOMPARE(v, QStringLiteral(VARNO_PROJECT_VERSION));
    }
};

// Creates a QCoreApplication but no GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(TestKorvaConfig)
#include "TestKorvaConfig.moc"
