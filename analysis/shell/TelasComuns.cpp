/*
 * Builds the small widgets and dialogs that several screens use, so they look alike everywhere.
 * The widgets are created under the parent passed in, which then deletes them.
 */
#include "shell/TelasComuns.h"

#include "ui/TMensagemSistema.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace TelasComuns {

QFrame* barraTitulo(const QString& nome, const QString& titulo, QWidget* parent, QLabel** rotuloBarra) {
    auto* barra = new QFrame(parent);
    // The object name lets style sheets and findChild reach this particular bar.
    barra->setObjectName(nome);
    barra->setFixedHeight(22);
    auto* layout = new QHBoxLayout(barra);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->setSpacing(0);
    auto* label = new QLabel(titulo, barra);
    layout->addWidget(label);
    // The stretch takes up the spare width and keeps the caption at the left edge.
    layout->addStretch(1);
    // Hands out the label for callers that change the caption later; the bar still owns it.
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

void mensagemErro(const QString& texto) {
    TMensagemSistema::Mensagem(QStringLiteral("Erro"), texto, TMensagemSistema::IconError);
}

void mensagem(const QString& texto) {
    TMensagemSistema::Mensagem(QStringLiteral("Quentara"), texto, TMensagemSistema::Ok);
}

} // namespace TelasComuns
