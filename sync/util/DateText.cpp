#include "util/DateText.h"

#include "db/PlainDateTime.h"

#include <QRegularExpression>

namespace DateText {

QDateTime StrToDateTime(const QString& text, bool* ok) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    *ok = false;
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    QTime time(0, 0);
    if (m.hasCaptured(4))
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0);
    if (!date.isValid() || !time.isValid())
        return {};
    *ok = true;
    return PlainDateTime::at(date, time);
}

QString DateTimeToStr(const QDateTime& value) {
    // Midnight drops the time; StrToDateTime reads a bare date back as midnight, so nothing is
    // lost.
    if (value.time() == QTime(0, 0))
        return DateToStr(value.date());
    return value.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString DateToStr(const QDate& value) {
    return value.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace DateText
