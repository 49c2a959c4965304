#pragma once

#include <QString>
#include <QStringList>

class AnaliseSessao;
class LojasAnalise;
class QWidget;

// The screen classes the main window can host, by class name. A screen is added to the program by
// registering its class here and giving it a menu button.
namespace RegistroTelas {

using Fabrica = QWidget* (*)(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent);

void RegisterClass(const QString& nomeClasse, Fabrica fabrica);
void UnRegisterClass(const QString& nomeClasse);
bool registrada(const QString& nomeClasse);
QStringList classes();

// The program's own screens; called once when the program starts, harmless when repeated.
void registraTelasQuentara();
void desregistraTelasQuentara();

// Creates a screen of a registered class. Null with *erro set when the class is unknown.
QWidget* cria(const QString& nomeClasse, AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent, QString* erro);

} // namespace RegistroTelas
