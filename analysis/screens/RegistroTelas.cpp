/*
 * Maps class names to factory functions, so that a screen can be created from its name alone. A
 * static table lists the program's screens, and registering copies its entries into the map that
 * the lookups and cria read. A name has to be registered before cria is asked for it.
 */
#include "screens/RegistroTelas.h"

#include "screens/TFrmDetalhePDV.h"
#include "screens/TFrmModelo.h"
#include "screens/TfrmModeloPdv.h"
#include "screens/TfrmMonitorIntegracao.h"
#include "screens/TfrmResumoVendas.h"
#include "screens/TfrmSeqCFE.h"
#include "screens/TfrmTotalTrib.h"

#include <QMap>

namespace {

// The map is built on the first call, so it exists whenever a registration runs, even during
// static initialisation.
QMap<QString, RegistroTelas::Fabrica>& tabela() {
    static QMap<QString, RegistroTelas::Fabrica> classes;
    return classes;
}

// Every listed screen needs a constructor taking these three arguments.
template <typename Tela> QWidget* fabrica(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent) {
    return new Tela(sessao, lojas, parent);
}

// The program's screens by class name: one line per screen.
struct TelaDoPrograma {
    const char* classe;
    RegistroTelas::Fabrica fabrica;
};
const TelaDoPrograma telasDoPrograma[] = {
    {"TFrmModelo", &fabrica<TFrmModelo>},
    {"TfrmModeloPdv", &fabrica<TfrmModeloPdv>},
    {"TfrmResumoVendas", &fabrica<TfrmResumoVendas>},
    {"TfrmTotalTrib", &fabrica<TfrmTotalTrib>},
    {"TfrmSeqCFE", &fabrica<TfrmSeqCFE>},
    {"TFrmDetalhePDV", &fabrica<TFrmDetalhePDV>},
    {"TfrmMonitorIntegracao", &fabrica<TfrmMonitorIntegracao>},
};

} // namespace

namespace RegistroTelas {

void RegisterClass(const QString& nomeClasse, Fabrica fabricaTela) {
    // Inserting an existing name replaces its factory, which makes a repeated registration
    // harmless.
    tabela().insert(nomeClasse, fabricaTela);
}

void UnRegisterClass(const QString& nomeClasse) {
    tabela().remove(nomeClasse);
}

bool registrada(const QString& nomeClasse) {
    return tabela().contains(nomeClasse);
}

QStringList classes() {
    // QMap keeps its keys sorted, so the names come in that order, not in the order of
    // registration.
    return tabela().keys();
}

void registraTelasQuentara() {
    for (const TelaDoPrograma& tela : telasDoPrograma)
        RegisterClass(QString::fromLatin1(tela.classe), tela.fabrica);
}

void desregistraTelasQuentara() {
    for (const TelaDoPrograma& tela : telasDoPrograma)
        UnRegisterClass(QString::fromLatin1(tela.classe));
}

QWidget* cria(const QString& nomeClasse, AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent, QString* erro) {
    // constFind does not add an entry for an unknown name, as operator[] would.
    const auto it = tabela().constFind(nomeClasse);
    if (it == tabela().constEnd()) {
        if (erro)
            *erro = QStringLiteral("Classe %1 não encontrada").arg(nomeClasse);
        return nullptr;
    }
    return (*it)(sessao, lojas, parent);
}

} // namespace RegistroTelas
