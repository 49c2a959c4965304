/*
 * Edits an INI file as a list of text lines, so comments, blank lines and unknown keys survive a
 * load and save. Reads and writes locate a line through findSection() and findKey(), which ignore
 * case and take the first match. Changes stay in m_lines until save() writes them out.
 */
#include "context/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

bool IniFile::load(const QString& path) {
    // Cleared before opening, so a failed load leaves an empty object rather than the previous
    // file's lines.
    m_lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    while (!in.atEnd())
        m_lines << in.readLine();
    return true;
}

bool IniFile::save(const QString& path, QString* error) const {
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    QTextStream out(&file);
    for (const QString& line : m_lines)
        out << line << '\n';
    // Text still in the stream's buffer would be missing from the committed file.
    out.flush();
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

static bool isSectionHeader(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

qsizetype IniFile::findSection(const QString& section) const {
    QString name;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (isSectionHeader(m_lines.at(i), &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Stops at the next header, so a key of the same name in another section is not found.
qsizetype IniFile::findKey(qsizetype sectionLine, const QString& key) const {
    QString name;
    for (qsizetype i = sectionLine + 1; i < m_lines.size(); ++i) {
        const QString& line = m_lines.at(i);
        if (isSectionHeader(line, &name))
            break;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line starting with "=" has no key. There is no special case for comments: ";X=1"
        // simply has the key ";X", which differs from "X".
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const qsizetype s = findSection(section);
    if (s < 0)
        return def;
    const qsizetype k = findKey(s, key);
    if (k < 0)
        return def;
    const QString& line = m_lines.at(k);
    // Only the first "=" separates, so "X=a=b" reads as "a=b".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    bool ok = false;
    // A missing key yields an empty string, which toInt() rejects just like other non-numeric
    // text, so both end in def.
    const int value = readString(section, key, QString()).toInt(&ok);
    return ok ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    // Nonzero numbers count as true; the word "true" is not a number and gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    qsizetype s = findSection(section);
    if (s < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << QLatin1Char('[') + section + QLatin1Char(']');
        s = m_lines.size() - 1;
    }
    const qsizetype k = findKey(s, key);
    const QString line = key + QLatin1Char('=') + value;
    if (k >= 0) {
        // Replaces the whole line, so the key takes the caller's spelling.
        m_lines[k] = line;
        return;
    }
    // After the section's last key.
    qsizetype insertAt = s + 1;
    QString name;
    // Blank lines do not move the insertion point: for "[A]", "X=1", "", "[B]" it stays at 2, and
    // the new key lands before the blank line.
    for (qsizetype i = s + 1; i < m_lines.size() && !isSectionHeader(m_lines.at(i), &name); ++i)
        if (!m_lines.at(i).trimmed().isEmpty())
            insertAt = i + 1;
    m_lines.insert(insertAt, line);
}
