#pragma once

#include "compare/MonitorIntegracao.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>

// The rows of the integration monitor: the liveness columns coloured green (live), red (stale or
// unusable heartbeat) or grey (no integrator), a point of sale that could not be read in red.
class MonitorIntegracaoModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna {
        LOJA,
        NOME,
        INTEGRADOR,
        ULTIMA_VERIFICACAO,
        IDADE,
        MAQUINA,
        USUARIO,
        IP,
        PASTA,
        PENDENTES,
        MAIS_ANTIGO,
        PrimeiraOcorrencia
    };

    explicit MonitorIntegracaoModel(QObject* parent = nullptr);

    void setLinhas(const QList<LinhaMonitor>& linhas);
    const QList<LinhaMonitor>& linhas() const { return m_linhas; }
    const LinhaMonitor& linha(int row) const { return m_linhas.at(row); }

    static QColor corEstado(EstadoIntegrador estado);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<LinhaMonitor> m_linhas;
    QList<QStringList> m_textos;
};
