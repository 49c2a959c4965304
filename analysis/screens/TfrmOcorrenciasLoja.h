#pragma once

#include "compare/MonitorIntegracao.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;

// One store's occurrences, newest first: the list above, the whole texts of the chosen one below.
class TfrmOcorrenciasLoja : public QDialog {
    Q_OBJECT
public:
    TfrmOcorrenciasLoja(int codLoja, const QString& desLoja, const QList<OcorrenciaMonitor>& ocorrencias,
                        QWidget* parent = nullptr);

    const QList<OcorrenciaMonitor>& ocorrencias() const { return m_ocorrencias; }

    QLabel* lblLoja = nullptr;
    QTableWidget* dbgOcorrencias = nullptr;
    QPlainTextEdit* memoTextos = nullptr;
    QToolButton* btnFechar = nullptr;

private:
    void mostraTextos(int row);
    QList<OcorrenciaMonitor> m_ocorrencias;
};
