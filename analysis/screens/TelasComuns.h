#pragma once

#include <QString>

class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

// Pieces the analysis screens share: the grey bars, the flat buttons and their boxes.
namespace TelasComuns {

// A grey bar with a bold white caption (the "Parâmetros" and "Resultados" bars).
QFrame* barraTitulo(const QString& nome, const QString& titulo, QWidget* parent, QLabel** rotulo = nullptr);
QToolButton* botaoPlano(const QString& nome, const QString& texto, QWidget* parent);
QLabel* rotulo(const QString& texto, QWidget* parent);

// The parameter panel `pnParametros` of a screen: the "Parâmetros" bar with the flat close button
// `btnFechar` at its right end. The caller adds its fields to `*layout` below the bar.
struct PainelParametros {
    QFrame* painel = nullptr;
    QVBoxLayout* layout = nullptr;
    QLabel* rotulo = nullptr;
    QToolButton* btnFechar = nullptr;
};
PainelParametros painelParametros(QWidget* tela);

// Below the parameters: the "Resultados" bar, the client area `pnCentro` the screen fills and the thin
// bottom bar `pnButton`, appended to `principal`.
struct AreaResultados {
    QFrame* pnResultado = nullptr;
    QWidget* pnCentro = nullptr;
    QVBoxLayout* layoutCentro = nullptr;
    QFrame* pnButton = nullptr;
    QHBoxLayout* layoutRodape = nullptr;
};
AreaResultados areaResultados(QWidget* tela, QVBoxLayout* principal);

// The error dialog and the plain message of the screens.
void mensagemErro(const QString& texto);
void mensagem(const QString& texto);

} // namespace TelasComuns
