/*
 * Builds the common frame of the screens that search by store, PDV and date, and checks those
 * three inputs. The constructor stacks the parameter row above the result area and publishes the
 * widgets as members, while the protected layout getters let a derived screen add its own pieces.
 * A click on the search button reaches the virtual spbtnPesquisarClick, where a derived class can
 * run the checks first and then its query. The session and the store lists are held by reference,
 * so both must outlive the screen.
 */
#include "screens/TfrmModeloPdv.h"

#include "compare/LojasAnalise.h"
#include "screens/CampoData.h"
#include "screens/TelasComuns.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace TelasComuns;

TfrmModeloPdv::TfrmModeloPdv(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent)
    : TelaQuentara(parent), m_sessao(sessao), m_lojas(lojas) {
    setObjectName(QStringLiteral("TfrmModeloPdv"));
    setWindowTitle(QStringLiteral("Modelo PDV"));

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);

    // The struct only carries pointers, so copying them into the members is enough; the widgets
    // themselves belong to this screen.
    const PainelParametros painel = painelParametros(this);
    pnParametros = painel.painel;
    lblParametros = painel.rotulo;
    btnFechar = painel.btnFechar;
    QVBoxLayout* parametros = painel.layout;

    auto* linha = new QWidget(pnParametros);
    m_layoutParametros = new QHBoxLayout(linha);
    m_layoutParametros->setContentsMargins(6, 6, 6, 6);
    m_layoutParametros->setSpacing(6);
    m_layoutParametros->addWidget(rotulo(QStringLiteral(" Loja "), linha));
    edtLoja = new QLineEdit(QStringLiteral("1"), linha);
    edtLoja->setObjectName(QStringLiteral("edtLoja"));
    edtLoja->setFixedWidth(60);
    m_layoutParametros->addWidget(edtLoja);
    m_layoutParametros->addWidget(rotulo(QStringLiteral(" PDV "), linha));
    edtPDV = new QLineEdit(QStringLiteral("1"), linha);
    edtPDV->setObjectName(QStringLiteral("edtPDV"));
    edtPDV->setFixedWidth(60);
    m_layoutParametros->addWidget(edtPDV);
    m_layoutParametros->addWidget(rotulo(QStringLiteral(" Periodo "), linha));
    CPInicio = new CampoData(linha);
    CPInicio->setObjectName(QStringLiteral("CPInicio"));
    CPInicio->setToolTip(QStringLiteral("Data pesquisa"));
    m_layoutParametros->addWidget(CPInicio);
    ckbDiferenca = new QCheckBox(QStringLiteral("Somente valores com diferença?"), linha);
    ckbDiferenca->setObjectName(QStringLiteral("ckbDiferenca"));
    m_layoutParametros->addWidget(ckbDiferenca);
    // Pushes the search button to the right. A widget that a derived screen appends through
    // layoutParametros() lands after that button; it has to be inserted by index to stand beside
    // the fields.
    m_layoutParametros->addStretch(1);
    spbtnPesquisar = botaoPlano(QStringLiteral("spbtnPesquisar"), QStringLiteral("Pesquisar"), linha);
    m_layoutParametros->addWidget(spbtnPesquisar);
    parametros->addWidget(linha);
    principal->addWidget(pnParametros);

    const AreaResultados area = areaResultados(this, principal);
    pnResultado = area.pnResultado;
    pnCentro = area.pnCentro;
    m_layoutCentro = area.layoutCentro;
    pnButton = area.pnButton;
    m_layoutRodape = area.layoutRodape;

    connect(btnFechar, &QToolButton::clicked, this, &TfrmModeloPdv::BtnFecharClick);
    // The call is virtual, so a derived screen's override runs on the click. The returned bool is
    // dropped here and serves callers in code.
    connect(spbtnPesquisar, &QToolButton::clicked, this, [this] { spbtnPesquisarClick(); });

    // The store lists are shared by every screen; they are read once and then kept.
    const QString erro = m_lojas.abre();
    // A failure is reported but does not stop construction: the screen still opens.
    if (!erro.isEmpty())
        mensagem(QStringLiteral("Erro Carregar Lojas : ") + erro);
}

int TfrmModeloPdv::buscaLojaTavarix(int lojaFrente) const {
    return m_lojas.buscaLojaTavarix(lojaFrente);
}

int TfrmModeloPdv::buscaLojaFrente(int lojaGestao) const {
    return m_lojas.buscaLojaFrente(lojaGestao);
}

// The checks run in the order date, store, PDV and stop at the first one that fails, so one
// message is shown per attempt. The store and PDV are tested for emptiness alone: a text such as
// "abc" passes, and converting it is up to whoever reads the field.
bool TfrmModeloPdv::spbtnPesquisarClick() {
    if (!CPInicio->temData()) {
        mensagemErro(QStringLiteral("Data não informada!"));
        return false;
    }
    if (edtLoja->text().isEmpty()) {
        mensagemErro(QStringLiteral("Loja Não Informada!"));
        return false;
    }
    if (edtPDV->text().isEmpty()) {
        mensagemErro(QStringLiteral("PDV Não Informada!"));
        return false;
    }
    return true;
}

// Goes through close() so that closeEvent runs; hiding the widget would leave its tab in place.
void TfrmModeloPdv::BtnFecharClick() {
    close();
}
