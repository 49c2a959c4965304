/*
 * Builds the widgets that the analysis screens share and forwards their messages to the system
 * dialog. The builders return raw pointers that belong to the Qt parent passed in, so a screen
 * keeps them without deleting them. Both composite builders start from the same title bar. A
 * screen places the parameter panel in its own layout first, then lets areaResultados append the
 * rest underneath.
 */
#include "screens/TelasComuns.h"

#include "ui/TMensagemSistema.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace TelasComuns {

// The stretch after the caption takes the free width, so a widget added to this layout later ends
// up at the right edge. rotuloBarra may be null when the caller has no use for the label.
QFrame* barraTitulo(const QString& nome, const QString& titulo, QWidget* parent, QLabel** rotuloBarra) {
    auto* barra = new QFrame(parent);
    barra->setObjectName(nome);
    barra->setFixedHeight(22);
    auto* layout = new QHBoxLayout(barra);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->setSpacing(0);
    auto* label = new QLabel(titulo, barra);
    layout->addWidget(label);
    layout->addStretch(1);
    if (rotuloBarra)
        *rotuloBarra = label;
    return barra;
}

QToolButton* botaoPlano(const QString& nome, const QString& texto, QWidget* parent) {
    auto* botao = new QToolButton(parent);
    botao->setObjectName(nome);
    botao->setText(texto);
    botao->setAutoRaise(true);
    botao->setCursor(Qt::PointingHandCursor);
    return botao;
}

QLabel* rotulo(const QString& texto, QWidget* parent) {
    auto* label = new QLabel(texto, parent);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    return label;
}

// The panel is created but put in no layout: the caller adds p.painel to its own, whereas
// areaResultados does that step itself.
PainelParametros painelParametros(QWidget* tela) {
    PainelParametros p;
    p.painel = new QFrame(tela);
    p.painel->setObjectName(QStringLiteral("pnParametros"));
    p.layout = new QVBoxLayout(p.painel);
    p.layout->setContentsMargins(0, 0, 0, 0);
    p.layout->setSpacing(0);
    QFrame* titulo = barraTitulo(QStringLiteral("pnTitulo"), QStringLiteral("Parâmetros"), p.painel, &p.rotulo);
    p.btnFechar = botaoPlano(QStringLiteral("btnFechar"), QStringLiteral("✕"), titulo);
    p.btnFechar->setToolTip(QStringLiteral("Fechar"));
    titulo->layout()->addWidget(p.btnFechar);
    p.layout->addWidget(titulo);
    return p;
}

AreaResultados areaResultados(QWidget* tela, QVBoxLayout* principal) {
    AreaResultados a;
    a.pnResultado = barraTitulo(QStringLiteral("pnResultado"), QStringLiteral("Resultados"), tela);
    principal->addWidget(a.pnResultado);

    a.pnCentro = new QWidget(tela);
    a.pnCentro->setObjectName(QStringLiteral("pnCentro"));
    a.layoutCentro = new QVBoxLayout(a.pnCentro);
    a.layoutCentro->setContentsMargins(0, 0, 0, 0);
    a.layoutCentro->setSpacing(0);
    // This is the one block with a stretch factor, so spare height goes to the client area and the
    // two bars stay thin.
    principal->addWidget(a.pnCentro, 1);

    a.pnButton = new QFrame(tela);
    a.pnButton->setObjectName(QStringLiteral("pnButton"));
    // Keeps the bar visible while its layout is empty; a screen that puts content there can raise
    // the minimum.
    a.pnButton->setMinimumHeight(6);
    a.layoutRodape = new QHBoxLayout(a.pnButton);
    a.layoutRodape->setContentsMargins(6, 0, 6, 0);
    principal->addWidget(a.pnButton);
    return a;
}

void mensagemErro(const QString& texto) {
    TMensagemSistema::Mensagem(QStringLiteral("Erro"), texto, TMensagemSistema::IconError);
}

void mensagem(const QString& texto) {
    TMensagemSistema::Mensagem(QStringLiteral("Quentara"), texto, TMensagemSistema::Ok);
}

} // namespace TelasComuns
