#pragma once

#include "screens/TelaQuentara.h"

class AnaliseSessao;
class CampoData;
class LojasAnalise;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// Base of the screens that look at one store, one PDV and one day.
class TfrmModeloPdv : public TelaQuentara {
    Q_OBJECT
public:
    TfrmModeloPdv(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent = nullptr);

    int buscaLojaTavarix(int lojaFrente) const;
    int buscaLojaFrente(int lojaGestao) const;
    // The parameter checks. False when the search is cancelled (the message has been shown).
    virtual bool spbtnPesquisarClick();
    void BtnFecharClick();

    QFrame* pnParametros = nullptr;
    QLabel* lblParametros = nullptr;
    QToolButton* btnFechar = nullptr;
    QLineEdit* edtLoja = nullptr;
    QLineEdit* edtPDV = nullptr;
    CampoData* CPInicio = nullptr;
    QCheckBox* ckbDiferenca = nullptr;
    QToolButton* spbtnPesquisar = nullptr;
    QFrame* pnResultado = nullptr;
    QWidget* pnCentro = nullptr;
    QFrame* pnButton = nullptr;

protected:
    QHBoxLayout* layoutParametros() const { return m_layoutParametros; }
    QVBoxLayout* layoutCentro() const { return m_layoutCentro; }
    QHBoxLayout* layoutRodape() const { return m_layoutRodape; }

    AnaliseSessao& m_sessao;
    LojasAnalise& m_lojas;

private:
    QHBoxLayout* m_layoutParametros = nullptr;
    QVBoxLayout* m_layoutCentro = nullptr;
    QHBoxLayout* m_layoutRodape = nullptr;
};
