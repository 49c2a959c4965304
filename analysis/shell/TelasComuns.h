#pragma once

#include <QString>

class QFrame;
class QLabel;
class QToolButton;
class QWidget;

// Pieces the analysis screens share: the grey bars, the flat buttons and their boxes.
namespace TelasComuns {

// A grey bar with a bold white caption (the "Parâmetros" and "Resultados" bars).
QFrame* barraTitulo(const QString& nome, const QString& titulo, QWidget* parent, QLabel** rotulo = nullptr);
QToolButton* botaoPlano(const QString& nome, const QString& texto, QWidget* parent);
QLabel* rotulo(const QString& texto, QWidget* parent);

// The error dialog and the plain message of the screens.
void mensagemErro(const QString& texto);
void mensagem(const QString& texto);

} // namespace TelasComuns
