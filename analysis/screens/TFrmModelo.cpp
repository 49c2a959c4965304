/*
 * Builds the parameter panel, results area and footer for a search over several stores and a
 * period, and turns the user's choices into search input. The constructor lays out the widgets,
 * connects the signals and then loads the store list. On a search the dates are checked first,
 * then the ticked stores are converted into vLojas, vLojasFrente and lojasFrente, the members that
 * carry the selection to a derived screen. Problems in loading or checking are shown as messages.
 */
#include "screens/TFrmModelo.h"

#include "compare/LojasAnalise.h"
#include "screens/CampoData.h"
#include "screens/TelasComuns.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

using namespace TelasComuns;

TFrmModelo::TFrmModelo(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent)
    : TelaQuentara(parent), m_sessao(sessao), m_lojas(lojas) {
    setObjectName(QStringLiteral("TFrmModelo"));
    setWindowTitle(QStringLiteral("Modelo"));

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);

    const PainelParametros painel = painelParametros(this);
    pnParametros = painel.painel;
    lblParametros = painel.rotulo;
    btnFechar = painel.btnFechar;
    QVBoxLayout* parametros = painel.layout;

    auto* linha = new QWidget(pnParametros);
    m_layoutParametros = new QHBoxLayout(linha);
    m_layoutParametros->setContentsMargins(6, 3, 6, 3);
    m_layoutParametros->setSpacing(6);
    m_layoutParametros->addWidget(rotulo(QStringLiteral(" Loja(s) "), linha));
    ClbLojas = new QListWidget(linha);
    ClbLojas->setObjectName(QStringLiteral("ClbLojas"));
    // Three columns of store codes in a strip as high as the panel.
    ClbLojas->setFlow(QListView::LeftToRight);
    ClbLojas->setWrapping(true);
    ClbLojas->setResizeMode(QListView::Adjust);
    ClbLojas->setGridSize(QSize(64, 19));
    // Three 64-pixel columns take 192 of the 214 pixels; the height of 42 fits two rows of 19.
    ClbLojas->setFixedSize(3 * 64 + 22, 42);
    m_layoutParametros->addWidget(ClbLojas);
    m_layoutParametros->addWidget(rotulo(QStringLiteral(" Periodo "), linha));
    CPInicio = new CampoData(linha);
    CPInicio->setObjectName(QStringLiteral("CPInicio"));
    CPInicio->setToolTip(QStringLiteral("Data inicial"));
    m_layoutParametros->addWidget(CPInicio);
    m_layoutParametros->addWidget(rotulo(QStringLiteral(" Até "), linha));
    CPFim = new CampoData(linha);
    CPFim->setObjectName(QStringLiteral("CPFim"));
    CPFim->setToolTip(QStringLiteral("Data final"));
    m_layoutParametros->addWidget(CPFim);
    m_layoutParametros->addStretch(1);
    spbtnPesquisar = botaoPlano(QStringLiteral("spbtnPesquisar"), QStringLiteral("Pesquisar"), linha);
    m_layoutParametros->addWidget(spbtnPesquisar);
    parametros->addWidget(linha);
    principal->addWidget(pnParametros);

    const AreaResultados area = areaResultados(this, principal);
    pnResultado = area.pnResultado;
    pnCentro = area.pnCentro;
    m_layoutCentro = area.layoutCentro;
    pnButton = area.pnButton;
    m_layoutRodape = area.layoutRodape;

    connect(btnFechar, &QToolButton::clicked, this, &TFrmModelo::BtnFecharClick);
    // The call is virtual, so the button runs a derived screen's override. The result is dropped
    // here; it serves an override that calls this version first.
    connect(spbtnPesquisar, &QToolButton::clicked, this, [this] { spbtnPesquisarClick(); });
    connect(CPInicio, &QDateEdit::dateChanged, this, &TFrmModelo::CPInicioChange);

    vLojas.clear();
    vLojasFrente.clear();
    // Must follow the layout code, because it fills ClbLojas.
    PR_CarregaLojas();
}

// An empty text from abre means success. Both early returns come before the clear, so a failed
// reload keeps the items already listed.
void TFrmModelo::PR_CarregaLojas() {
    try {
        const QString erro = m_lojas.abre();
        if (!erro.isEmpty()) {
            mensagem(QStringLiteral("Erro Carregar Lojas : ") + erro);
            return;
        }
        if (m_lojas.frente().isEmpty()) {
            mensagem(QStringLiteral("Nenhuma Loja Encontrada !"));
            return;
        }
        ClbLojas->clear();
        for (int codigo : m_lojas.lojasOferecidas()) {
            // Passing the list as parent appends the item and gives the list ownership. The text
            // is the bare code because carregaVariaveisLoja reads it back as a number.
            auto* item = new QListWidgetItem(QString::number(codigo), ClbLojas);
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            // Without a check state the item would show no box, even though it is checkable.
            item->setCheckState(Qt::Unchecked);
        }
    } catch (const std::exception& e) {
        mensagem(QStringLiteral("Erro Carregar Lojas : ") + QString::fromUtf8(e.what()));
    }
}

void TFrmModelo::carregaVariaveisLoja() {
    QList<int> marcadas;
    for (int i = 0; i < ClbLojas->count(); ++i) {
        const QListWidgetItem* item = ClbLojas->item(i);
        if (item->checkState() == Qt::Checked)
            marcadas.append(item->text().toInt());
    }
    // Called even with nothing ticked; spbtnPesquisarClick takes an empty vLojas to mean that no
    // store was selected.
    m_lojas.carregaVariaveisLoja(marcadas, vLojas, vLojasFrente, lojasFrente);
}

int TFrmModelo::buscaLojaTavarix(int lojaFrente) const {
    return m_lojas.buscaLojaTavarix(lojaFrente);
}

bool TFrmModelo::spbtnPesquisarClick() {
    try {
        if (!CPInicio->temData() || !CPFim->temData()) {
            mensagemErro(QStringLiteral("Data não informada!"));
            return false;
        }
        carregaVariaveisLoja();
        if (vLojas.isEmpty()) {
            mensagemErro(QStringLiteral("Nenhuma Loja Selecionada!"));
            return false;
        }
    } catch (const std::exception& e) {
        mensagemErro(QStringLiteral("Erro ao Montar pesquisa : ") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TFrmModelo::BtnFecharClick() {
    try {
        close();
    } catch (...) {
        // A screen that fails while closing still goes away with its tab; there is nothing to tell.
    }
}

// Each change of the start date overwrites the end date, so a longer period needs the end picked
// last. An empty start leaves the end alone.
void TFrmModelo::CPInicioChange() {
    if (CPInicio->temData())
        CPFim->setDate(CPInicio->date());
}

// The first pass keeps the earliest ticks in list order, not the latest click: with a limit of 2
// and rows 1 and 2 ticked, ticking row 0 unticks row 2.
void TFrmModelo::limitadorCheckListBox(QListWidget* lista, int limite) {
    // Called from the list's own change signal: the changes made here must not call it again.
    const QSignalBlocker bloqueio(lista);
    int marcados = 0;
    for (int i = 0; i < lista->count(); ++i) {
        QListWidgetItem* item = lista->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        if (marcados >= limite)
            item->setCheckState(Qt::Unchecked);
        else
            ++marcados;
    }
    // Needs the final count, hence a second pass. Ticked items stay enabled so that one can be
    // unticked, which enables the rest again.
    for (int i = 0; i < lista->count(); ++i) {
        QListWidgetItem* item = lista->item(i);
        const bool habilitado = item->checkState() == Qt::Checked || marcados < limite;
        item->setFlags(habilitado ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    }
}
