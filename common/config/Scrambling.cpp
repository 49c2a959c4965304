/*
 * Scrambles text in two separate ways: an XOR with one key byte, and a swap between two alphabets
 * that translate() runs in either direction.
 */
#include "config/Scrambling.h"

namespace Scrambling {

QString BinaryMethod(const QString& aText, quint16 aKey) {
    QString result = aText;
    // With aKey 0x1234 the byte is 0x12: 'A' (0x41) becomes 'S' (0x53), and a second pass gives
    // 'A' back.
    const ushort keyByte = aKey >> 8;
    if (keyByte == 0)
        return result;
    for (QChar& ch : result)
        ch = QChar(ushort((ch.unicode() & 0xFF) ^ keyByte));
    return result;
}

QString Decrypt1(const QString& InString) {
    return BinaryMethod(InString, kKorvaKeyWord);
}

QString Decrypt2(const QString& InString) {
    return BinaryMethod(InString, kLojaDateKeyWord);
}

static bool translate(const QString& input, const char16_t* from, const char16_t* to, QString* out) {
    const QString fromAlphabet = QString::fromUtf16(from);
    QString result;
    result.reserve(input.size());
    for (const QChar ch : input) {
        // The position in one alphabet indexes the other, so both need the same length and order:
        // '/' is at 10 in the plain one.
        const qsizetype pos = fromAlphabet.indexOf(ch);
        if (pos < 0)
            return false;
        result.append(QChar(to[pos]));
    }
    *out = result;
    return true;
}

bool DecryptDate(const QString& input, QString* out) {
    return translate(input, kDateScrambledAlphabet, kDatePlainAlphabet, out);
}

bool EncryptDate(const QString& plain, QString* out) {
    return translate(plain, kDatePlainAlphabet, kDateScrambledAlphabet, out);
}

} // namespace Scrambling
