/*
 * Adapts the common TFrmModelo screen by setting its titles, limiting the store list to one
 * checked entry and placing a notice in the central panel. ClbLojas, pnCentro and layoutCentro()
 * come from the base class, whose constructor runs first.
 */
#include "shell/TfrmSeqCFE.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TfrmSeqCFE::TfrmSeqCFE(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent)
    : TFrmModelo(sessao, lojas, parent) {
    setObjectName(QStringLiteral("TfrmSeqCFE"));
    setWindowTitle(QStringLiteral("Sequencial CF-e"));
    // The sequence is checked one store at a time.
    connect(ClbLojas, &QListWidget::itemChanged, this, [this] { limitadorCheckListBox(ClbLojas, 1); });
    auto* aviso = new QLabel(QStringLiteral("Em desenvolvimento"), pnCentro);
    aviso->setObjectName(QStringLiteral("lblEmDesenvolvimento"));
    aviso->setAlignment(Qt::AlignCenter);
    layoutCentro()->addWidget(aviso);
}
