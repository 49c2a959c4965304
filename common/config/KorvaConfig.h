#pragma once

#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>

// KORVA.XML: the ERP's configuration file, an XML data packet with 80 string columns CAMPO_01..CAMPO_80 of
// which only the first row counts. Every value is stored scrambled (Decrypt1). Both programs read it and
// neither writes it; write() exists for the korva tool, the demo and the tests.
class KorvaConfig {
public:
    enum class Status { Ok, NotFound, Unreadable };

    static constexpr int kColumnCount = 80;
    static constexpr int kColumnWidth = 255;
    static inline const QString kFileName = QStringLiteral("KORVA.XML");

    // The messages shown when the file cannot be used; the program ends after either.
    static QString msgNaoEncontrado();
    static QString msgNaoAbre();

    static QString columnName(int n); // 1 -> "CAMPO_01"
    static bool isRequired(int n);    // every column but CAMPO_59

    // Opens the data packet at path. On failure the object holds no values; *detail (optional) says what
    // was wrong, for logs and tests (it never holds a value of the file).
    Status load(const QString& path, QString* detail = nullptr);
    void close();
    bool isOpen() const { return m_open; }

    bool hasColumn(int n) const;
    QString raw(int n) const;     // as stored
    QString decoded(int n) const; // Decrypt1 of the stored value

    // Writes a data packet with all 80 columns (less `omit`), scrambling the plain values given.
    // Fails for values too long for a column or holding characters that cannot be stored scrambled.
    static bool write(const QString& path, const QMap<int, QString>& plainValues, QString* error,
                      const QList<int>& omit = {});

private:
    bool m_open = false;
    QMap<int, QString> m_row; // column number -> raw value, present columns only
};

// Conversions of decoded setting texts, with the user's locale for decimals.
namespace KorvaConvert {
// Integer in decimal notation (blanks around it allowed); the default for anything else.
int StrToIntDef(const QString& text, int def);
// Decimal number in the locale given (Brazilian: comma decimal separator, no thousands separator allowed);
// the default when the text is not such a number.
double StrToFloatDef(const QString& text, double def, const QLocale& locale);
} // namespace KorvaConvert
