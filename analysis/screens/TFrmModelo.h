#pragma once

#include "screens/TelaQuentara.h"

#include <QList>
#include <QString>

class AnaliseSessao;
class CampoData;
class LojasAnalise;
class QFrame;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QToolButton;
class QVBoxLayout;

// Base of the screens that search several stores over a period: the parameter panel, its checks and the
// store list offered by CNPJ. Derived screens fill pnCentro and call spbtnPesquisarClick first.
class TFrmModelo : public TelaQuentara {
    Q_OBJECT
public:
    TFrmModelo(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent = nullptr);

    // Fills ClbLojas with the ERP codes of the stores that exist on both sides.
    void PR_CarregaLojas();
    // Builds vLojas and vLojasFrente from the checked stores.
    void carregaVariaveisLoja();
    int buscaLojaTavarix(int lojaFrente) const;
    // The parameter checks. False when the search is cancelled (the message has been shown).
    virtual bool spbtnPesquisarClick();
    void BtnFecharClick();

    // Lets at most `limite` items be checked; the others are greyed out while the limit is reached.
    static void limitadorCheckListBox(QListWidget* lista, int limite);

    QString vLojas;
    QString vLojasFrente;
    // The point-of-sale numbers behind vLojasFrente, the only form in which they reach a statement.
    QList<int> lojasFrente;

    QFrame* pnParametros = nullptr;
    QLabel* lblParametros = nullptr;
    QToolButton* btnFechar = nullptr;
    QListWidget* ClbLojas = nullptr;
    CampoData* CPInicio = nullptr;
    CampoData* CPFim = nullptr;
    QToolButton* spbtnPesquisar = nullptr;
    QFrame* pnResultado = nullptr;
    QWidget* pnCentro = nullptr;
    QFrame* pnButton = nullptr;

protected:
    // Room for a derived screen's own parameters, before the search button.
    QHBoxLayout* layoutParametros() const { return m_layoutParametros; }
    QVBoxLayout* layoutCentro() const { return m_layoutCentro; }
    QHBoxLayout* layoutRodape() const { return m_layoutRodape; }

    AnaliseSessao& m_sessao;
    LojasAnalise& m_lojas;

private:
    void CPInicioChange();
    QHBoxLayout* m_layoutParametros = nullptr;
    QVBoxLayout* m_layoutCentro = nullptr;
    QHBoxLayout* m_layoutRodape = nullptr;
};
