/*
 * Runs the main window: a side menu that can be folded and filtered, and a tab area that hosts the
 * screens. The constructor only builds widgets; FormCreate must follow it to load the settings,
 * connect the databases and open the menu. A menu button passes its name, caption and a screen
 * class name to PR_AbreForm, which brings an existing tab forward or creates the screen in a new
 * one. On the way back, a closing screen emits telaFechada and PR_fecharTela removes its tab. All
 * screens share the one session and the one set of store lists owned here.
 */
#include "screens/TfrmPrincipal.h"

#include "compare/AnaliseSessao.h"
#include "compare/LojasAnalise.h"
#include "screens/RegistroTelas.h"
#include "screens/TelaQuentara.h"
#include "screens/TelasComuns.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// Width of the open menu in pixels; the closed menu has width 0.
const int larguraMenuAberto = 200;

// The menu's glyphs are drawn here rather than shipped: three small white pictures on the slate menu.
QIcon desenhaGlyph(int tipo, const QColor& cor) {
    QPixmap pixmap(20, 20);
    // A new pixmap has undefined contents, so it is cleared to transparent before painting;
    // otherwise the glyph could sit on garbage.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(cor, 2));
    p.setBrush(cor);
    switch (tipo) {
    case 0: // hamburger
        for (int y : {4, 10, 16})
            p.drawLine(2, y, 18, y);
        break;
    case 1: // bars
        p.drawRect(3, 11, 3, 6);
        p.drawRect(9, 6, 3, 11);
        p.drawRect(15, 2, 2, 15);
        break;
    case 2: { // percent
        QFont fonte(QStringLiteral("Tahoma"));
        fonte.setPixelSize(15);
        fonte.setBold(true);
        p.setFont(fonte);
        p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("%"));
        break;
    }
    case 4: // heartbeat
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(
            QPolygon({QPoint(1, 11), QPoint(6, 11), QPoint(8, 5), QPoint(11, 17), QPoint(13, 11), QPoint(19, 11)}));
        break;
    // Type 3, used by the "Sequencial CF-e" button, has no case of its own and arrives here, as
    // would an unknown number.
    default: { // numbered list
        QFont fonte(QStringLiteral("Tahoma"));
        fonte.setPixelSize(15);
        fonte.setBold(true);
        p.setFont(fonte);
        p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("#"));
        break;
    }
    }
    return QIcon(pixmap);
}

} // namespace

TfrmPrincipal::TfrmPrincipal(AnaliseSessao& sessao, QWidget* parent)
    : QWidget(parent), m_sessao(sessao), m_lojas(std::make_unique<LojasAnalise>(sessao)) {
    // Done before a menu button can ask for a screen by its class name.
    RegistroTelas::registraTelasQuentara();
    setObjectName(QStringLiteral("TfrmPrincipal"));
    setWindowTitle(QStringLiteral("Quentara"));
    // A subclass of QWidget needs this attribute to paint the background that a style sheet gives
    // it.
    setAttribute(Qt::WA_StyledBackground);
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPixelSize(11);
    setFont(fonte);
    resize(1280, 760);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);

    pnTop = new QFrame(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    pnTop->setFixedHeight(50);
    auto* topo = new QHBoxLayout(pnTop);
    topo->setContentsMargins(0, 0, 0, 0);
    topo->setSpacing(0);
    Image1 = new QToolButton(pnTop);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(51, 50);
    Image1->setIcon(desenhaGlyph(0, QColor(0x6b, 0x77, 0x82)));
    Image1->setIconSize(QSize(20, 20));
    Image1->setToolTip(QStringLiteral("Menu"));
    Image1->setCursor(Qt::PointingHandCursor);
    topo->addWidget(Image1);
    lblTitulo = new QLabel(QStringLiteral(" Quentara"), pnTop);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblTitulo->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so clicks on the title are caught in eventFilter.
    lblTitulo->installEventFilter(this);
    topo->addWidget(lblTitulo);
    topo->addStretch(1);
    pnPesquisa = new QFrame(pnTop);
    pnPesquisa->setObjectName(QStringLiteral("pnPesquisa"));
    pnPesquisa->setFixedWidth(214);
    topo->addWidget(pnPesquisa);
    principal->addWidget(pnTop);

    auto* meio = new QHBoxLayout();
    meio->setContentsMargins(0, 0, 0, 0);
    meio->setSpacing(0);
    svMenu = new QFrame(this);
    svMenu->setObjectName(QStringLiteral("svMenu"));
    auto* menu = new QVBoxLayout(svMenu);
    menu->setContentsMargins(0, 0, 0, 0);
    menu->setSpacing(0);
    sbPesquisa = new QLineEdit(svMenu);
    sbPesquisa->setObjectName(QStringLiteral("sbPesquisa"));
    sbPesquisa->setPlaceholderText(QStringLiteral("Pesquisar"));
    sbPesquisa->setClearButtonEnabled(true);
    menu->addWidget(sbPesquisa);
    // botaoMenu parents the button to svMenu, so svMenu must exist by now. The search box finds
    // the buttons through that same parent.
    sbtnResumoVendas =
        botaoMenu(QStringLiteral("sbtnResumoVendas"), QStringLiteral("Resumo de Vendas"), desenhaGlyph(1, Qt::white));
    spbtnTotTrib =
        botaoMenu(QStringLiteral("spbtnTotTrib"), QStringLiteral("Total por Tributações"), desenhaGlyph(2, Qt::white));
    spbtnSeqCFE =
        botaoMenu(QStringLiteral("spbtnSeqCFE"), QStringLiteral("Sequencial CF-e"), desenhaGlyph(3, Qt::white));
    spbtnMonitorIntegracao = botaoMenu(QStringLiteral("spbtnMonitorIntegracao"),
                                       QStringLiteral("Monitor de Integração"), desenhaGlyph(4, Qt::white));
    for (QToolButton* botao : {sbtnResumoVendas, spbtnTotTrib, spbtnSeqCFE, spbtnMonitorIntegracao})
        menu->addWidget(botao);
    menu->addStretch(1);
    meio->addWidget(svMenu);

    pcTelas = new QTabWidget(this);
    pcTelas->setObjectName(QStringLiteral("pcTelas"));
    pcTelas->setDocumentMode(false);
    pcTelas->tabBar()->setExpanding(false);
    QFont fonteAbas(QStringLiteral("Calibri"));
    fonteAbas.setPixelSize(15);
    pcTelas->tabBar()->setFont(fonteAbas);
    meio->addWidget(pcTelas, 1);
    principal->addLayout(meio, 1);

    pnButtoes = new QFrame(this);
    pnButtoes->setObjectName(QStringLiteral("pnButtoes"));
    pnButtoes->setFixedHeight(29);
    auto* rodape = new QHBoxLayout(pnButtoes);
    rodape->setContentsMargins(0, 0, 0, 0);
    lblSite = new QLabel(QStringLiteral("Vestrimond Software  ·  www.vestrimond.com.br"), pnButtoes);
    lblSite->setObjectName(QStringLiteral("lblSite"));
    lblSite->setAlignment(Qt::AlignCenter);
    rodape->addWidget(lblSite);
    principal->addWidget(pnButtoes);

    connect(Image1, &QToolButton::clicked, this, &TfrmPrincipal::Image1Click);
    connect(sbPesquisa, &QLineEdit::textChanged, this, &TfrmPrincipal::sbPesquisaChange);
    connect(sbtnResumoVendas, &QToolButton::clicked, this, &TfrmPrincipal::sbtnResumoVendasClick);
    connect(spbtnTotTrib, &QToolButton::clicked, this, &TfrmPrincipal::spbtnTotTribClick);
    connect(spbtnSeqCFE, &QToolButton::clicked, this, &TfrmPrincipal::spbtnSeqCFEClick);
    connect(spbtnMonitorIntegracao, &QToolButton::clicked, this, &TfrmPrincipal::spbtnMonitorIntegracaoClick);
    // Opening and closing tabs can change the current one too, so PR_Menu may run in the middle of
    // those methods; it only shows three frames and can be repeated freely.
    connect(pcTelas, &QTabWidget::currentChanged, this, [this] { PR_Menu(); });

    // Stored closed; start-up opens it.
    fechaMenu();
}

// Left to Qt, the tabs would be deleted in the QWidget destructor, which runs after the members,
// m_lojas among them, are gone. Deleting a page also takes it out of pcTelas, so index 0 is the
// next page each time and the loop ends.
TfrmPrincipal::~TfrmPrincipal() {
    // The screens use the store lists while they go away.
    while (pcTelas->count() > 0)
        delete pcTelas->widget(0);
}

// Creates the button inside svMenu but adds it to no layout; the constructor does that in display
// order.
QToolButton* TfrmPrincipal::botaoMenu(const QString& nome, const QString& caption, const QIcon& glyph) {
    auto* botao = new QToolButton(svMenu);
    botao->setObjectName(nome);
    botao->setText(caption);
    botao->setIcon(glyph);
    botao->setIconSize(QSize(20, 20));
    botao->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    botao->setAutoRaise(true);
    botao->setFixedHeight(31);
    botao->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    botao->setCursor(Qt::PointingHandCursor);
    return botao;
}

// Each step returns an empty text on success, and the next one runs only while the text is still
// empty: load the settings, connect, then prepare the queries. The first error is shown and gives
// false, with the menu left closed as the constructor set it.
bool TfrmPrincipal::FormCreate(const QString& pastaTrabalho) {
    QString mensagem = PR_CarregaKorva(pastaTrabalho, m_korva);
    if (mensagem.isEmpty())
        mensagem = m_sessao.PR_ConectaBancos(m_korva);
    if (mensagem.isEmpty()) {
        // Taken over only after a successful connection and before the queries are prepared.
        BDFrente = m_sessao.BDFrente;
        mensagem = m_sessao.PR_MontaQuerys(m_korva);
    }
    if (!mensagem.isEmpty()) {
        TelasComuns::mensagemErro(mensagem);
        return false;
    }
    PR_Menu();
    abreMenu();
    return true;
}

// Makes the three frames visible but leaves the menu width alone, so a folded menu stays folded.
void TfrmPrincipal::PR_Menu() {
    pnButtoes->setVisible(true);
    svMenu->setVisible(true);
    pnTop->setVisible(true);
}

void TfrmPrincipal::abreMenu() {
    m_menuAberto = true;
    svMenu->setFixedWidth(larguraMenuAberto);
}

// Folds by width instead of hiding, because PR_Menu calls setVisible(true) on svMenu and would
// bring a hidden menu back.
void TfrmPrincipal::fechaMenu() {
    m_menuAberto = false;
    svMenu->setFixedWidth(0);
}

void TfrmPrincipal::Image1Click() {
    if (m_menuAberto)
        fechaMenu();
    else
        abreMenu();
}

bool TfrmPrincipal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblTitulo && event->type() == QEvent::MouseButtonRelease)
        PR_Menu();
    // The click is not swallowed: it goes on to the base class, and the label still handles it.
    return QWidget::eventFilter(watched, event);
}

void TfrmPrincipal::sbPesquisaChange(const QString& texto) {
    try {
        // Both sides are put in upper case, so case does not matter: "cf" becomes "CF" and leaves
        // only "Sequencial CF-e" visible. An empty search shows all buttons again.
        const QString procurado = texto.toUpper();
        // Direct children only: the clear button of the search field is also a tool button, nested
        // inside sbPesquisa, and must not be filtered.
        for (QToolButton* botao : svMenu->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            botao->setVisible(procurado.isEmpty() || botao->text().toUpper().contains(procurado));
    } catch (const std::exception& e) {
        TelasComuns::mensagemErro(QStringLiteral("Erro ao Pesquisar , Erro : ") + QString::fromUtf8(e.what()));
    }
}

void TfrmPrincipal::abreTelaDoBotao(QToolButton* botao, const QString& classe) {
    // The object name identifies the tab and the caption becomes its title, so renaming a button's
    // object also changes the name its tab is found by.
    PR_AbreForm(botao->objectName(), botao->text(), classe);
}

void TfrmPrincipal::sbtnResumoVendasClick() {
    abreTelaDoBotao(sbtnResumoVendas, QStringLiteral("TfrmResumoVendas"));
}

void TfrmPrincipal::spbtnTotTribClick() {
    abreTelaDoBotao(spbtnTotTrib, QStringLiteral("TfrmTotalTrib"));
}

void TfrmPrincipal::spbtnSeqCFEClick() {
    abreTelaDoBotao(spbtnSeqCFE, QStringLiteral("TfrmSeqCFE"));
}

void TfrmPrincipal::spbtnMonitorIntegracaoClick() {
    abreTelaDoBotao(spbtnMonitorIntegracao, QStringLiteral("TfrmMonitorIntegracao"));
}

void TfrmPrincipal::PR_AbreForm(const QString& pNomeBotao, const QString& pDescricaoBotao,
                                const QString& pClassFormulario) {
    try {
        PR_Menu();
        // One tab per button: spbtnSeqCFE gives "TbsspbtnSeqCFE", and a second click finds that
        // page instead of creating another screen.
        const QString nomeAba = QStringLiteral("Tbs") + pNomeBotao;
        bool encontrou = false;
        for (int i = 0; i < pcTelas->count(); ++i) {
            // The loop does not stop at a match, so hidden tabs after it are made visible as well.
            pcTelas->setTabVisible(i, true);
            if (pcTelas->widget(i)->objectName() == nomeAba) {
                pcTelas->setCurrentIndex(i);
                encontrou = true;
            }
        }
        if (encontrou)
            return;

        QString erro;
        // The page has no parent yet, so until addTab takes it over, the failure path below has to
        // delete it by hand.
        auto* aba = new QWidget();
        aba->setObjectName(nomeAba);
        QWidget* tela = RegistroTelas::cria(pClassFormulario, m_sessao, *m_lojas, aba, &erro);
        if (!tela) {
            delete aba;
            TelasComuns::mensagemErro(QStringLiteral("ERRO : Problemas ao abrir form. ") + erro);
            return;
        }
        auto* layout = new QVBoxLayout(aba);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tela);
        // A screen of another type would still open, but without this connection its closing would
        // not remove the tab.
        if (auto* telaQuentara = qobject_cast<TelaQuentara*>(tela))
            connect(telaQuentara, &TelaQuentara::telaFechada, this, &TfrmPrincipal::PR_fecharTela);
        // addTab does not bring a new page forward when others are open, so the index it returns
        // is made current.
        pcTelas->setCurrentIndex(pcTelas->addTab(aba, pDescricaoBotao));
        tela->show();
        // Folds the menu so that the new screen gets its width. Returning to an existing tab
        // leaves the menu as it is.
        if (m_menuAberto)
            fechaMenu();
    } catch (const std::exception& e) {
        TelasComuns::mensagemErro(QStringLiteral("ERRO : Problemas ao abrir form. ") + QString::fromUtf8(e.what()));
    }
}

void TfrmPrincipal::PR_fecharTela(QWidget* tela) {
    // The current tab is the fallback for a null tela or one found in no page. The search looks
    // for an ancestor because the screen sits inside the page and is not the page itself.
    int indice = pcTelas->currentIndex();
    for (int i = 0; i < pcTelas->count(); ++i)
        if (tela && pcTelas->widget(i)->isAncestorOf(tela))
            indice = i;
    // With no tab open, currentIndex() is -1 and there is nothing to remove.
    if (indice < 0)
        return;
    QWidget* aba = pcTelas->widget(indice);
    // removeTab only detaches the page and does not delete it, so the deletion has to follow
    // separately.
    pcTelas->removeTab(indice);
    // The screen is still inside its own close handler.
    aba->deleteLater();
    // Moves to the last tab, not to a neighbour: with A, B, C and D open, closing A brings D
    // forward.
    if (pcTelas->count() > 0)
        pcTelas->setCurrentIndex(pcTelas->count() - 1);
    PR_Menu();
}
