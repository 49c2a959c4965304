/*
 * Adds a title and a centred notice to the TfrmModeloPdv screen, inside the panel and layout
 * inherited from it. The search click passes straight to the base class and returns its result
 * unchanged.
 */
#include "shell/TfrmTotalTrib.h"

#include <QLabel>
#include <QVBoxLayout>

TfrmTotalTrib::TfrmTotalTrib(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent)
    : TfrmModeloPdv(sessao, lojas, parent) {
    setObjectName(QStringLiteral("TfrmTotalTrib"));
    setWindowTitle(QStringLiteral("Total por Tributações"));
    auto* aviso = new QLabel(QStringLiteral("Em desenvolvimento"), pnCentro);
    aviso->setObjectName(QStringLiteral("lblEmDesenvolvimento"));
    aviso->setAlignment(Qt::AlignCenter);
    layoutCentro()->addWidget(aviso);
}

bool TfrmTotalTrib::spbtnPesquisarClick() {
    // Only the checks for now: there is no result to show yet.
    return TfrmModeloPdv::spbtnPesquisarClick();
}
