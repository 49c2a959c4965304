#pragma once

#include <QString>
#include <QStringList>

// A Windows-style INI file: sections and keys matched without regard to case, values kept as written,
// everything else of the file (other sections, comments) preserved when it is saved again.
class IniFile {
public:
    bool load(const QString& path); // false when the file does not exist or cannot be read
    bool save(const QString& path, QString* error) const;

    QString readString(const QString& section, const QString& key, const QString& def) const;
    // As the Windows profile API does: an integer; anything else gives the default.
    int readInteger(const QString& section, const QString& key, int def) const;
    // Non-zero integer is true; a value that is not an integer gives the default.
    bool readBool(const QString& section, const QString& key, bool def) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeBool(const QString& section, const QString& key, bool value) {
        writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
    }

private:
    qsizetype findSection(const QString& section) const;
    qsizetype findKey(qsizetype sectionLine, const QString& key) const;
    QStringList m_lines;
};
