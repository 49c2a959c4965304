#pragma once

#include "shell/OperatorPage.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QPushButton;

// The "Manutenção" page of "Processos": marks a store's summaries or coupons up to a date as processed.
class MaintenancePage : public OperatorPage {
    Q_OBJECT
public:
    explicit MaintenancePage(QWidget* parent = nullptr);

    void desmarcaTipos() override;
    void dataHoje() override;
    void preencheTela(ReprocTela* t) const override;

    // An empty maintenance date (cleared after each run).
    static bool dataVazia(const QDateEdit* edit);
    bool manutencaoEmExecucao() const { return m_manutencaoEmExecucao; }
    void btnExeManClick();

protected:
    void conectaMotor(SyncEngine* engine) override;
    QComboBox* lookupLoja() const override { return EdtLoja; }

private:
    void RadioButton5Click(QCheckBox* box, bool ticked);
    void habilitaManutencao(bool habilita);
    void onManutencaoTerminou(bool ok);

    bool m_manutencaoEmExecucao = false;

    QComboBox* EdtLoja = nullptr;
    QDateEdit* edtManProc = nullptr;
    QGroupBox* GbTipoMan = nullptr;
    QCheckBox* RadioButton5 = nullptr;
    QCheckBox* RadioButton8 = nullptr;
    QPushButton* btnExeMan = nullptr;
    QPushButton* btnCancMan = nullptr;
};
