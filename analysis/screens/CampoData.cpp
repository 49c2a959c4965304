/*
 * Lets a date editor be empty by reserving its minimum date as the blank value, which limpa sets
 * and temData recognises.
 */
#include "screens/CampoData.h"

#include <QKeyEvent>

namespace {
// The picker's lowest date stands for "no date"; no sale is that old.
const QDate semData(1900, 1, 1);
} // namespace

CampoData::CampoData(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setMinimumDate(semData);
    // Shown whenever the date equals the minimum. It has to be a space, because an empty text
    // switches the feature off.
    setSpecialValueText(QStringLiteral(" "));
    setDate(QDate::currentDate());
}

bool CampoData::temData() const {
    return date().isValid() && date() != semData;
}

void CampoData::limpa() {
    setDate(semData);
}

void CampoData::setData(const QDate& data) {
    if (data.isValid())
        setDate(data);
    else
        limpa();
}

// Delete blanks the whole date instead of one digit.
void CampoData::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        limpa();
        return;
    }
    QDateEdit::keyPressEvent(event);
}
