#pragma once

#include "compare/AnaliseKorva.h"

#include <QWidget>

#include <memory>

class AnaliseSessao;
class LojasAnalise;
class QFrame;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

// Quentara's main window: the title bar, the searchable side menu of screens and one tab per open screen.
// It owns the connections' session and the store lists that every screen shares. Controls keep the
// names the support staff know and are public so that tests can drive the window as an operator would.
class TfrmPrincipal : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPrincipal(AnaliseSessao& sessao, QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    // Start-up: configuration from the working folder, connections, statements, then the open menu.
    // False when the program has to end; the message has been shown.
    bool FormCreate(const QString& pastaTrabalho);

    void PR_AbreForm(const QString& pNomeBotao, const QString& pDescricaoBotao, const QString& pClassFormulario);
    void PR_fecharTela(QWidget* tela);
    void PR_Menu();
    void sbPesquisaChange(const QString& texto);
    void Image1Click();

    // The side menu (split view): opened it shows the search box and the screens' buttons.
    bool menuAberto() const { return m_menuAberto; }
    void abreMenu();
    void fechaMenu();

    int BDFrente = 0;
    const KorvaAnalise& korva() const { return m_korva; }
    AnaliseSessao& sessao() const { return m_sessao; }
    LojasAnalise& lojas() const { return *m_lojas; }

    void sbtnResumoVendasClick();
    void spbtnTotTribClick();
    void spbtnSeqCFEClick();
    void spbtnMonitorIntegracaoClick();

    QFrame* pnTop = nullptr;
    QToolButton* Image1 = nullptr;
    QLabel* lblTitulo = nullptr;
    QFrame* pnPesquisa = nullptr;
    QFrame* svMenu = nullptr;
    QLineEdit* sbPesquisa = nullptr;
    QToolButton* sbtnResumoVendas = nullptr;
    QToolButton* spbtnTotTrib = nullptr;
    QToolButton* spbtnSeqCFE = nullptr;
    QToolButton* spbtnMonitorIntegracao = nullptr;
    QTabWidget* pcTelas = nullptr;
    QFrame* pnButtoes = nullptr;
    QLabel* lblSite = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* botaoMenu(const QString& nome, const QString& caption, const QIcon& glyph);
    void abreTelaDoBotao(QToolButton* botao, const QString& classe);

    AnaliseSessao& m_sessao;
    std::unique_ptr<LojasAnalise> m_lojas;
    KorvaAnalise m_korva;
    bool m_menuAberto = false;
};
