#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class SyncEngine;

// The "Monitoramento/SQL" tab: the statements the engine sends to the databases, and the catalogue of the
// point of sale's statement texts.
class MonitorPage : public QWidget {
    Q_OBJECT
public:
    explicit MonitorPage(QWidget* parent = nullptr);

    void setEngine(SyncEngine* engine);
    // The catalogue is read from the engine only while the program is offline.
    void setOnlineQuery(std::function<bool()> online) { m_online = std::move(online); }
    // "Atualizar" and "Copiar SQL".
    void habilitaSql(bool enabled);

private:
    void chkMonitorBDClick(bool checked);
    void onMonitorLine(const QString& line);
    void btnAtualizarSQLClick();
    void onSqlCatalogue(const QList<QPair<QString, QString>>& entries);
    void grdSQLCurrentChanged();
    void BtnCopiarSQLClick();

    QPointer<SyncEngine> m_engine;
    std::function<bool()> m_online;
    QList<QPair<QString, QString>> m_catalogoSql;
    QTabWidget* pcMonitoramento = nullptr;
    QCheckBox* chkMonitorBD = nullptr;
    QPlainTextEdit* memoMonitor = nullptr;
    QPushButton* btnLimparMonit = nullptr;
    QTableWidget* grdSQL = nullptr;
    QPlainTextEdit* memoSQL = nullptr;
    QPushButton* btnAtualizarSQL = nullptr;
    QPushButton* BtnCopiarSQL = nullptr;
};
