/*
 * Keeps one process-wide table from a class name to a function that builds that screen, so callers
 * can open a screen knowing only its name. registraTelasQuentara() fills the table and has to run
 * before cria() can find any of its six screens; desregistraTelasQuentara() empties those entries
 * again. All access goes through tabela(), which takes no lock.
 */
#include "shell/RegistroTelas.h"

#include "shell/TFrmModelo.h"
#include "shell/TfrmModeloPdv.h"
#include "shell/TfrmMonitorIntegracao.h"
#include "shell/TfrmResumoVendas.h"
#include "shell/TfrmSeqCFE.h"
#include "shell/TfrmTotalTrib.h"

#include <QMap>

namespace {

// The map is a local static, so it is built on the first call and is ready even for code that runs
// during static initialisation.
QMap<QString, RegistroTelas::Fabrica>& tabela() {
    static QMap<QString, RegistroTelas::Fabrica> classes;
    return classes;
}

// One instance per screen class gives every constructor the same plain function signature, which
// is what the table stores.
template <typename Tela> QWidget* fabrica(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent) {
    return new Tela(sessao, lojas, parent);
}

} // namespace

namespace RegistroTelas {

void RegisterClass(const QString& nomeClasse, Fabrica fabricaTela) {
    // Inserting under an existing name replaces the earlier factory.
    tabela().insert(nomeClasse, fabricaTela);
}

void UnRegisterClass(const QString& nomeClasse) {
    tabela().remove(nomeClasse);
}

bool registrada(const QString& nomeClasse) {
    return tabela().contains(nomeClasse);
}

QStringList classes() {
    return tabela().keys();
}

void registraTelasQuentara() {
    RegisterClass(QStringLiteral("TFrmModelo"), &fabrica<TFrmModelo>);
    RegisterClass(QStringLiteral("TfrmModeloPdv"), &fabrica<TfrmModeloPdv>);
    RegisterClass(QStringLiteral("TfrmResumoVendas"), &fabrica<TfrmResumoVendas>);
    RegisterClass(QStringLiteral("TfrmTotalTrib"), &fabrica<TfrmTotalTrib>);
    RegisterClass(QStringLiteral("TfrmSeqCFE"), &fabrica<TfrmSeqCFE>);
    RegisterClass(QStringLiteral("TfrmMonitorIntegracao"), &fabrica<TfrmMonitorIntegracao>);
}

void desregistraTelasQuentara() {
    // These names must match the ones registered above; a screen added only there would stay in
    // the table.
    for (const char* nome :
         {"TFrmModelo", "TfrmModeloPdv", "TfrmResumoVendas", "TfrmTotalTrib", "TfrmSeqCFE", "TfrmMonitorIntegracao"})
        UnRegisterClass(QString::fromLatin1(nome));
}

QWidget* cria(const QString& nomeClasse, AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent, QString* erro) {
    const auto it = tabela().constFind(nomeClasse);
    if (it == tabela().constEnd()) {
        if (erro)
            *erro = QStringLiteral("Classe %1 não encontrada").arg(nomeClasse);
        return nullptr;
    }
    // The new screen belongs to parent when one is given, otherwise to the caller.
    return (*it)(sessao, lojas, parent);
}

} // namespace RegistroTelas
