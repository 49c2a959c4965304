#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class SyncEngine;
class ToggleSwitch;
struct ParametrosIni;

// The "Parâmetros" page of "Processos": how the program starts, the critical-analysis e-mail and its test,
// the CMC-7 setting and the automatic shutdown. The settings file is read and written by the window; this
// page shows the values and tells the engine about the ones it acts on.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    // `iniPath` is TAV_VARNO_SYNC.ini; the e-mail settings file sits beside it.
    explicit SettingsPage(const QString& iniPath, QWidget* parent = nullptr);

    void setEngine(SyncEngine* engine);
    // The page's settings as they stand, into `p` (the file's other keys are left alone).
    void leControles(ParametrosIni* p) const;
    // LeIni's part once the file was read: the shutdown time and switch, then the check boxes.
    void aplicaIni(const ParametrosIni& p);
    void ParametrizarFecharAutomatico();
    bool iniciarOnline() const;
    bool iniciarMinimizado() const;

private:
    void TsDesligarClick(bool on);
    void enviaFechamentoAutomatico();
    void chkEnviarEmailClick(bool checked);
    void enviaParametrosEmail();
    void btnTesteEnvioClick();
    void onTesteEnvioConcluido();

    QString m_iniPath;
    QPointer<SyncEngine> m_engine;
    bool m_testeEnvioEmAndamento = false;
    QCheckBox* chkIniOnline = nullptr;
    QCheckBox* chkIniMinimizado = nullptr;
    QCheckBox* chkEnviaEmail = nullptr;
    QPushButton* btnTesteEnvio = nullptr;
    QCheckBox* chkLeChequeCMC7 = nullptr;
    ToggleSwitch* TsDesligar = nullptr;
    QLineEdit* nbHora = nullptr;
    QLineEdit* nbMin = nullptr;
};
