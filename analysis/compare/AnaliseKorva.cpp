/*
 * Reads KORVA.XML from the working folder into a KorvaAnalise. The file is located first, then
 * loaded into a KorvaConfig, and each field is copied out in decoded form. Failure comes back as
 * the text to show and success as an empty text; the struct is filled only on success.
 */
#include "compare/AnaliseKorva.h"

#include "config/KorvaConfig.h"
#include "config/KorvaField.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The configuration file in the folder. Windows file names ignore case, so the file is found whatever
// its spelling; elsewhere the folder is searched without regard to case to behave the same.
QString localizaKorva(const QString& pasta) {
#ifdef Q_OS_WIN
    const QString caminho = QDir(pasta).filePath(KorvaConfig::kFileName).toUpper();
    return QFileInfo(caminho).isFile() ? caminho : QString();
#else
    const QDir dir(pasta);
    // The exact spelling is tried first, so it wins when the folder holds several spellings of the
    // name.
    const QString exato = dir.filePath(KorvaConfig::kFileName);
    if (QFileInfo(exato).isFile())
        return exato;
    // Hidden files are listed too; folders are not, so a folder of that name can't match.
    const QStringList nomes = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& nome : nomes)
        if (nome.compare(KorvaConfig::kFileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(nome);
    return {};
#endif
}

} // namespace

QString PR_CarregaKorva(const QString& pastaTrabalho, KorvaAnalise& korva) {
    // Cleared before the first return, so a failed call leaves no values from an earlier one.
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

    // Engines and port stay text here; AnaliseSessao turns them into integers and reports a bad
    // one.
    korva.erpServidor = cfg.decoded(KorvaField::ErpServer);
    korva.erpEngine = cfg.decoded(KorvaField::ErpEngine);
    korva.erpBanco = cfg.decoded(KorvaField::ErpDatabase);
    korva.erpUsuario = cfg.decoded(KorvaField::ErpAdminUser);
    korva.erpSenha = cfg.decoded(KorvaField::ErpAdminPassword);
    korva.frenteServidor = cfg.decoded(KorvaField::PosServer);
    korva.frenteBanco = cfg.decoded(KorvaField::PosDatabase);
    korva.frenteEngine = cfg.decoded(KorvaField::PosEngine);
    korva.frenteUsuario = cfg.decoded(KorvaField::PosUser);
    korva.frenteSenha = cfg.decoded(KorvaField::PosPassword);
    korva.frente2Servidor = cfg.decoded(KorvaField::Pos2Server);
    korva.frente2Banco = cfg.decoded(KorvaField::Pos2Database);
    korva.frente2Usuario = cfg.decoded(KorvaField::Pos2User);
    korva.frente2Senha = cfg.decoded(KorvaField::Pos2Password);
    korva.frentePorta = cfg.decoded(KorvaField::PosPort);
    return {};
}
