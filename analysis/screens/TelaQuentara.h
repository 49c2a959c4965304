#pragma once

#include <QWidget>

// What every hosted screen has in common: closing it asks the main window to drop its tab.
class TelaQuentara : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    // FormClose: the main window answers with PR_fecharTela.
    void telaFechada(QWidget* tela);

protected:
    void closeEvent(QCloseEvent* event) override;
};
