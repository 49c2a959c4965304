/*
 * Decides at start-up whether the executable and the ERP database agree on the third number of
 * their versions. VerificaVersao reads two texts from TAB_LOJA and hands them to
 * VerificaVersaoTextos, which parses them with versionParts and compares. Each refusal fills *stop
 * before returning false: an Erro box for a failed read or unusable text, an Alerta box for a
 * mismatch.
 */
#include "context/VerificaVersao.h"

#include "db/DbConnection.h"

#include <QStringList>

namespace {

// Splits "a.b.c[.d...]" and returns the first `count` parts as numbers; false when there are fewer parts
// or one of them is not a number.
bool versionParts(const QString& text, int count, QList<int>* parts) {
    // Parts beyond `count` are ignored, and an empty text still yields one piece, which toInt()
    // then rejects.
    const QStringList pieces = text.trimmed().split(QLatin1Char('.'));
    if (pieces.size() < count)
        return false;
    parts->clear();
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const int value = pieces.at(i).trimmed().toInt(&ok);
        if (!ok)
            return false;
        parts->append(value);
    }
    return true;
}

} // namespace

bool VerificaVersaoTextos(const QString& versaoTavarix, const QString& versaoBD, const QString& versaoExeBD,
                          StartupStop* stop) {
    // `stamp` only receives the parse result of versaoExeBD; its numbers take no part in the
    // comparison.
    QList<int> exe, stamp, bd;
    if (!versionParts(versaoTavarix, 4, &exe)) {
        stop->set(StartupStop::Box::Erro, QStringLiteral("Versão do executável inválida: \"%1\".").arg(versaoTavarix));
        return false;
    }
    // The stamp only has to be a version text when there is one.
    if (!versaoExeBD.trimmed().isEmpty() &&
        !versionParts(versaoExeBD, int(versaoExeBD.trimmed().split(QLatin1Char('.')).size()), &stamp)) {
        stop->set(StartupStop::Box::Erro,
                  QStringLiteral("Erro ao extrair o número da versão no campo NUM_VERSAO_EXE da TAB_VERSAO"));
        return false;
    }
    // A TAB_LOJA without rows also ends here, since the empty text has one piece instead of three.
    if (!versionParts(versaoBD, 3, &bd)) {
        stop->set(StartupStop::Box::Erro,
                  QStringLiteral("Erro ao extrair o número da versão no campo NUM_VER_BD da TAB_VERSAO"));
        return false;
    }

    const quint16 scriptExe = quint16(exe.at(2));
    const quint16 scriptBD = quint16(bd.at(2));
    if (scriptExe == 0 || scriptExe == scriptBD)
        return true;

    QString motivo;
    if (scriptExe > scriptBD)
        motivo = QStringLiteral("Verifique se o SCRIPT QX") + versaoTavarix.left(versaoBD.length()) +
                 QStringLiteral(".SQL foi executado!!");
    else
        motivo = QStringLiteral("Versão Antiga do Executável incompatível com Banco de Dados Atual!");

    // With an empty versaoExeBD, left(0) leaves the "Versão Exe" line without a number.
    stop->set(StartupStop::Box::Alerta, QStringLiteral("Divergência de Versão do Banco de Dados\nVersão BD  : ") +
                                            versaoBD + QStringLiteral("\n") + QStringLiteral("Versão Exe: ") +
                                            versaoTavarix.left(versaoExeBD.length()) + QStringLiteral("\n\n") + motivo);
    return false;
}

bool VerificaVersao(DbConnection& erp, const QString& versaoTavarix, StartupStop* stop) {
    QSqlQuery QryVersao = erp.newQuery();
    const bool read =
        erp.prepare(QryVersao, QStringList{QStringLiteral("SELECT"), QStringLiteral("tab_loja.NUM_VER_BD_R,"),
                                           QStringLiteral("tab_loja.num_ver_exe_r"), QStringLiteral("FROM"),
                                           QStringLiteral("TAB_LOJA")}) &&
        erp.exec(QryVersao);
    if (!read) {
        stop->set(StartupStop::Box::Erro, QStringLiteral("Erro ao tentar acessar TAB_VERSAO no banco de dados!"));
        return false;
    }
    QString versaoBD, versaoExeBD;
    // Only the first row counts; without one both texts stay empty.
    if (QryVersao.next()) {
        versaoBD = QryVersao.value(0).toString().trimmed();
        versaoExeBD = QryVersao.value(1).toString().trimmed();
    }
    QryVersao.finish();
    return VerificaVersaoTextos(versaoTavarix, versaoBD, versaoExeBD, stop);
}
