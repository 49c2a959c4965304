/*
 * Judges a file by its Unix permission bits and logs a warning at most once per absolute path
 * while the process lives.
 */
#include "config/SecretFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace SecretFile {

bool isOpenToOthers(const QString& path, QString* mode) {
#ifdef Q_OS_UNIX
    struct stat st {};
    // A file that cannot be examined counts as not open, so it brings no warning.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // The mask drops the file type and keeps the permission bits: 0100640 becomes "0640".
    if (mode)
        *mode = QStringLiteral("%1").arg(uint(st.st_mode & 07777), 4, 8, QLatin1Char('0'));
    // Any single bit is enough, execute included: 0710 gives true, 0700 false.
    return (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
#else
    Q_UNUSED(path);
    Q_UNUSED(mode);
    return false;
#endif
}

QString warningText(const QString& path, const QString& mode) {
    return QStringLiteral("Aviso: o arquivo %1 contém senhas e pode ser lido por outros usuários desta máquina "
                          "(permissões %2). Deixe-o somente para o usuário do programa: chmod 600 %1")
        .arg(path, mode);
}

void warnIfOpenToOthers(const QString& path) {
    QString mode;
    if (!isOpenToOthers(path, &mode))
        return;
    static QMutex mutex;
    static QSet<QString> warned;
    const QString key = QFileInfo(path).absoluteFilePath();
    {
        // Looking up and inserting under one lock keeps two threads from both warning about the
        // same path.
        QMutexLocker lock(&mutex);
        if (warned.contains(key))
            return;
        warned.insert(key);
    }
    qWarning().noquote() << warningText(key, mode);
}

} // namespace SecretFile
