#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class SyncEngine;

// The "Modo Depuração" tab: debug mode, its file output and step-by-step, and the memo of trace points.
class DebugPage : public QWidget {
    Q_OBJECT
public:
    explicit DebugPage(QWidget* parent = nullptr);

    // The debug switches go to the engine; the engine tells when a trace point waits for "Avançar".
    void setEngine(SyncEngine* engine);
    // "-d" on the command line: debug mode with file output.
    void ativaModoDepuracaoArquivo();
    void adicionaLinhaDepuracao(const QString& line);

private:
    void CB_ModoDepuracaoClick();
    void enviaModoDepuracao();
    void btnDepAvancarClick();

    QPointer<SyncEngine> m_engine;
    QCheckBox* CB_ModoDepuracao = nullptr;
    QCheckBox* CB_depuraArquivo = nullptr;
    QCheckBox* chkDepStep = nullptr;
    QPushButton* btnDepAvancar = nullptr;
    QPushButton* btnLimparMemoDep = nullptr;
    QPlainTextEdit* memoDepuracao = nullptr;
};
