#pragma once

#include <QDateEdit>

// A date picker that may hold no date, as the operator can blank it out: the screens' checks tell an
// empty picker from a chosen day.
class CampoData : public QDateEdit {
    Q_OBJECT
public:
    explicit CampoData(QWidget* parent = nullptr);

    bool temData() const;
    void limpa();
    void setData(const QDate& data);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
