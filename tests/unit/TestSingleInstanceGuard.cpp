// The single-instance guard across the whole machine: copies that see different temporary folders, a
// lock file that a dead copy of another user left behind, and a live copy of another user.

#include "app/SingleInstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kOutroUsuario = 65534; // nobody
constexpr uid_t kTerceiroUsuario = 65533;

// Runs f in a child process, under uid when it is not 0; its answer is the exit code (1 true, 0 false).
int emOutroProcesso(uid_t uid, const std::function<bool()>& f) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0))
            _exit(99);
        _exit(f() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The environment of a copy: its temporary folder, and the lock folder when not the machine's.
void ambiente(const QString& tmp, const QString& pastaTrava) {
    qputenv("TMPDIR", tmp.toLocal8Bit());
    if (pastaTrava.isEmpty())
        qunsetenv("VARNO_LOCK_DIR");
    else
        qputenv("VARNO_LOCK_DIR", pastaTrava.toLocal8Bit());
}

} // namespace

class TestSingleInstanceGuard : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_tmpAntes, m_travaAntes;
    // A name of this run's own: the machine's lock folder is shared with every other run.
    const QString m_nome = QStringLiteral("TestSingleInstanceGuard-%1").arg(getpid());

    QString pasta(const QString& nome) {
        const QString p = m_dir.filePath(nome);
        QDir().mkpath(p);
        return p;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_tmpAntes = qgetenv("TMPDIR");
        m_travaAntes = qgetenv("VARNO_LOCK_DIR");
    }
    void cleanup() {
        qputenv("TMPDIR", m_tmpAntes);
        qputenv("VARNO_LOCK_DIR", m_travaAntes);
    }
    void cleanupTestCase() { QFile::remove(QStringLiteral("/run/lock/") + m_nome + QStringLiteral(".lock")); }

    // A service with a private /tmp and a window on the same machine: different temporary folders, one
    // guard. Released when the holder goes.
    void coversCopiesWithOtherTemporaryFolders() {
        if (!QFileInfo(QStringLiteral("/run/lock")).isWritable())
            QSKIP("no writable /run/lock on this machine");
        ambiente(pasta(QStringLiteral("tmp-servico")), QString());
        {
            SingleInstanceGuard servico(m_nome);
            QVERIFY(servico.tryAcquire());
            QVERIFY2(servico.lockPath().startsWith(QStringLiteral("/run/lock/")), qPrintable(servico.lockPath()));
            ambiente(pasta(QStringLiteral("tmp-janela")), QString());
            SingleInstanceGuard janela(m_nome);
            QVERIFY(!janela.tryAcquire());
            QVERIFY2(janela.holder().startsWith(QStringLiteral("PID %1, usuário ").arg(getpid())),
                     qPrintable(janela.holder()));
        }
        SingleInstanceGuard depois(m_nome);
        QVERIFY(depois.tryAcquire());
    }

    // Copies of other users in a shared lock folder (sticky, as /run/lock): a dead copy's file never
    // blocks a start, a live copy always refuses one.
    void otherUsers_data() {
        QTest::addColumn<bool>("vivo");
        QTest::newRow("dead copy of another user") << false;
        QTest::newRow("live copy of another user") << true;
    }
    void otherUsers() {
        QFETCH(bool, vivo);
        if (geteuid() != 0)
            QSKIP("needs root to run copies under other users");
        const QString compartilhada = pasta(QStringLiteral("compartilhada-%1").arg(vivo));
        QVERIFY(::chmod(QFile::encodeName(compartilhada).constData(), 01777) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) == 0);
        ambiente(compartilhada, compartilhada);

        int pronto[2], fim[2];
        QVERIFY(pipe(pronto) == 0 && pipe(fim) == 0);
        const pid_t dono = fork();
        if (dono == 0) {
            if (setgid(kOutroUsuario) != 0 || setuid(kOutroUsuario) != 0)
                _exit(99);
            SingleInstanceGuard copia(m_nome);
            const char ok = copia.tryAcquire() ? '1' : '0';
            if (write(pronto[1], &ok, 1) != 1)
                _exit(98);
            if (vivo) {
                char c;
                close(fim[1]);
                (void)read(fim[0], &c, 1); // until the parent closes its end
            }
            _exit(0); // a dead copy: nothing removes its file
        }
        char ok = 0;
        QCOMPARE(read(pronto[0], &ok, 1), ssize_t(1));
        QCOMPARE(ok, '1');
        if (!vivo)
            waitpid(dono, nullptr, 0);
        const QString arquivo = compartilhada + QLatin1Char('/') + m_nome + QStringLiteral(".lock");
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(arquivo).constData(), &st) == 0);
        QCOMPARE(st.st_uid, kOutroUsuario);

        const int resposta = emOutroProcesso(kTerceiroUsuario, [this] {
            SingleInstanceGuard copia(m_nome);
            return copia.tryAcquire();
        });
        close(fim[1]);
        if (vivo)
            waitpid(dono, nullptr, 0);
        QCOMPARE(resposta, vivo ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstanceGuard)
#include "TestSingleInstanceGuard.moc"
