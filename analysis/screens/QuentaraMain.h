#pragma once

#include <QString>

#include <memory>

class AnaliseSessao;
class QApplication;
class TfrmPrincipal;

// The single-instance test: true when another copy of this executable (same file name) is running. The
// guard taken by the first call is kept until the process ends. The argument is not used; it stays for
// the callers that pass the window's class name.
bool ProgramaEstaRodando(const QString& naoUsado);

// The program with its window, up to the message loop, in the order the start-up has always had.
struct InicioQuentara {
    std::unique_ptr<AnaliseSessao> sessao;
    std::unique_ptr<TfrmPrincipal> janela;

    // 0 when the window is ready to be shown; else the program's exit code (the message has been shown).
    int inicia(QApplication& app, const QString& pastaTrabalho);
    ~InicioQuentara();
};

// inicia, then the maximised window and the message loop. Returns the exit code.
int executaJanela(QApplication& app, const QString& pastaTrabalho);
