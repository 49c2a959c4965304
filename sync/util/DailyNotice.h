#pragma once

#include <QDate>
#include <QHash>
#include <QString>

// What was reported today: something that fails again on every run (every ten seconds) is reported once a
// day, and again the next day.
class DailyNotice {
public:
    // Whether `key` is reported for the first time today; if so, it is noted.
    bool firstToday(const QString& key) {
        const QDate today = QDate::currentDate();
        QDate& reported = m_days[key];
        if (reported == today)
            return false;
        reported = today;
        return true;
    }

private:
    QHash<QString, QDate> m_days;
};
