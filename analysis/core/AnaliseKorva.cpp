/*
 * Finds the configuration file in the working folder, loads it and copies numbered entries into
 * the connection settings of the ERP and of two point-of-sale databases. An empty return text
 * means success; otherwise it is the message for the operator.
 */
#include "AnaliseKorva.h"

#include "config/KorvaConfig.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The configuration file in the folder. Windows file names ignore case, so the file is found whatever
// its spelling; elsewhere the folder is searched without regard to case to behave the same.
QString localizaKorva(const QString& pasta) {
#ifdef Q_OS_WIN
    // The whole path is upper-cased, folder included, which Windows resolves to the same file.
    const QString caminho = QDir(pasta).filePath(KorvaConfig::kFileName).toUpper();
    return QFileInfo(caminho).isFile() ? caminho : QString();
#else
    const QDir dir(pasta);
    const QString exato = dir.filePath(KorvaConfig::kFileName);
    if (QFileInfo(exato).isFile())
        return exato;
    // Reached only when the exact spelling is missing. Hidden files are listed too, as QDir would
    // otherwise skip them.
    const QStringList nomes = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& nome : nomes)
        if (nome.compare(KorvaConfig::kFileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(nome);
    return {};
#endif
}

} // namespace

QString PR_CarregaKorva(const QString& pastaTrabalho, KorvaAnalise& korva) {
    // Cleared before anything can fail, so a failed load never leaves settings from an earlier
    // one.
    korva = {};
    const QString caminho = localizaKorva(pastaTrabalho);
    if (caminho.isEmpty())
        return KorvaConfig::msgNaoEncontrado();

    KorvaConfig cfg;
    QString detalhe;
    if (cfg.load(caminho, &detalhe) != KorvaConfig::Status::Ok)
        return QStringLiteral("Não foi possível abrir arquivo KORVA.XML.\rFavor, contacte o seu Administrador de "
                              "Sistemas\r(Versão compatível com KORVA 3.x) Erro :") +
               detalhe;

    korva.erpServidor = cfg.decoded(1);
    korva.erpEngine = cfg.decoded(3);
    korva.erpBanco = cfg.decoded(5);
    korva.erpUsuario = cfg.decoded(8);
    korva.erpSenha = cfg.decoded(9);
    korva.frenteServidor = cfg.decoded(44);
    korva.frenteBanco = cfg.decoded(45);
    korva.frenteEngine = cfg.decoded(46);
    korva.frenteUsuario = cfg.decoded(47);
    korva.frenteSenha = cfg.decoded(48);
    // The second point-of-sale database gets no engine or port of its own here.
    korva.frente2Servidor = cfg.decoded(60);
    korva.frente2Banco = cfg.decoded(61);
    korva.frente2Usuario = cfg.decoded(63);
    korva.frente2Senha = cfg.decoded(64);
    korva.frentePorta = cfg.decoded(77);
    return {};
}
