#pragma once

#include "shell/TfrmModeloPdv.h"

// "Total por Tributações": the parameter panel is in place; the comparison per taxation comes later.
class TfrmTotalTrib : public TfrmModeloPdv {
    Q_OBJECT
public:
    TfrmTotalTrib(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent = nullptr);
    bool spbtnPesquisarClick() override;
};
