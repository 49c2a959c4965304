#pragma once

#include <QString>
#include <QtGlobal>

// The reversible scrambling shared with the ERP: values of KORVA.XML (Decrypt1) and the date columns of
// TAB_LOJA (Decrypt2, DecryptDate). The key words and the date alphabet are defined once, here, and used by
// both programs, the korva tool, the sales generator and the tests.
namespace Scrambling {

// Only the high byte of a key word takes part in the scrambling.
constexpr quint16 kKorvaKeyWord = 0xA35C;    // Decrypt1: every value of KORVA.XML
constexpr quint16 kLojaDateKeyWord = 0x5E21; // Decrypt2: DTA_ABRE_DIA and the closing dates of TAB_LOJA

// DTA_INI_OPER is written in a substituted alphabet, position by position equivalent to "0123456789/".
inline constexpr char16_t kDateScrambledAlphabet[] = u"KXQJWZVHMRT";
inline constexpr char16_t kDatePlainAlphabet[] = u"0123456789/";

// XOR of the low byte of every character with the high byte of aKey; its own inverse. A key word whose
// high byte is zero leaves the text unchanged. Codes above 255 lose their high byte.
QString BinaryMethod(const QString& aText, quint16 aKey);

QString Decrypt1(const QString& InString);
inline QString Encrypt1(const QString& plain) {
    return Decrypt1(plain);
}

QString Decrypt2(const QString& InString);
inline QString Encrypt2(const QString& plain) {
    return Decrypt2(plain);
}

// Translates from the scrambled date alphabet to the plain one. Returns false (and leaves *out untouched)
// when a character is not in the scrambled alphabet.
bool DecryptDate(const QString& input, QString* out);
// The inverse, for writing DTA_INI_OPER; false for characters outside "0123456789/".
bool EncryptDate(const QString& plain, QString* out);

} // namespace Scrambling
