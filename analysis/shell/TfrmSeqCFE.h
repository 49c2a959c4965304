#pragma once

#include "shell/TFrmModelo.h"

// "Sequencial CF-e": the parameter panel is in place; the sequence check and its report come later.
class TfrmSeqCFE : public TFrmModelo {
    Q_OBJECT
public:
    TfrmSeqCFE(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent = nullptr);
};
