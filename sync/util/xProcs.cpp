#include "util/xProcs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace xProcs {

namespace {

constexpr QChar kBlank = QLatin1Char(' ');

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// a to z only: other scripts' letters are no part of a CNPJ and stay as they are.
QChar asciiUpper(QChar c) {
    return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 'a' + 'A') : c;
}

// A CNPJ character's weight in the check-digit sums: its code minus that of '0' (digits 0 to 9, 'A' 17).
int digitValue(QChar c) {
    return c.unicode() - '0';
}

// Remainder rule shared by both document numbers.
int checkDigitFromSum(int sum) {
    // A sum of 162 leaves 8 and gives 3. Remainders 0 and 1 would give 11 and 10, which are not
    // single digits, so both become 0.
    const int remainder = sum % 11;
    return remainder < 2 ? 0 : 11 - remainder;
}

} // namespace

// --- text -----------------------------------------------------------------------------------

QString strTrimChL(const QString& S, QChar C) {
    qsizetype first = 0;
    while (first < S.size() && S.at(first) == C)
        ++first;
    return S.mid(first);
}

QString strTrimChR(const QString& S, QChar C) {
    qsizetype end = S.size();
    while (end > 0 && S.at(end - 1) == C)
        --end;
    return S.left(end);
}

QString strTrim(const QString& S) {
    return strTrimChR(strTrimChL(S, kBlank), kBlank);
}

QString strPadChL(const QString& S, QChar C, int Len) {
    if (S.size() >= Len)
        return S;
    // The early return guarantees a positive count here, and a zero or negative Len also gives S
    // back.
    return QString(Len - S.size(), C) + S;
}

QString strPadL(const QString& S, int Len) {
    return strPadChL(S, kBlank, Len);
}

QString strPadZeroL(const QString& S, int Len) {
    // Blanks are dropped before the length is measured, so " 7 " padded to 3 becomes "007".
    return strPadChL(strTrim(S), QLatin1Char('0'), Len);
}

QString strLeft(const QString& S, int Len) {
    // QString::left returns the whole text for a negative count, so negatives must be stopped
    // here.
    if (Len <= 0)
        return QString();
    return S.left(Len);
}

QString strRight(const QString& S, int Len) {
    if (Len >= S.size())
        return S;
    if (Len <= 0)
        return QString();
    return S.right(Len);
}

QString strCutLast(const QString& S) {
    return S.left(std::max<qsizetype>(0, S.size() - 1));
}

void strDelete(QByteArray& S, const QByteArray& Src) {
    if (Src.isEmpty())
        return;
    const qsizetype at = S.indexOf(Src);
    if (at >= 0)
        S.remove(at, Src.size());
}

void strDelete(QString& S, const QString& Src) {
    if (Src.isEmpty())
        return;
    const qsizetype at = S.indexOf(Src);
    if (at >= 0)
        S.remove(at, Src.size());
}

QStringList Split(const QString& aValue, QChar aDelimiter) {
    QStringList pieces = aValue.split(aDelimiter, Qt::KeepEmptyParts);
    // Just one empty piece is dropped: "a;b;;" gives "a", "b" and "", while an empty text gives an
    // empty list.
    if (!pieces.isEmpty() && pieces.constLast().isEmpty())
        pieces.removeLast();
    return pieces;
}

QString SoNumero(const QString& Texto) {
    QString digits;
    digits.reserve(Texto.size());
    for (QChar c : Texto) {
        if (isAsciiDigit(c))
            digits.append(c);
    }
    return digits;
}

// --- numbers --------------------------------------------------------------------------------

namespace {

[[noreturn]] void naoEInteiro(const QString& S) {
    throw std::invalid_argument(QStringLiteral("'%1' não é um valor inteiro válido").arg(S).toStdString());
}

} // namespace

qint64 StrToInt64(const QString& S) {
    bool ok = false;
    const qint64 valor = S.trimmed().toLongLong(&ok);
    if (!ok)
        naoEInteiro(S);
    return valor;
}

int StrToInt(const QString& S) {
    const qint64 valor = StrToInt64(S);
    if (valor < std::numeric_limits<int>::min() || valor > std::numeric_limits<int>::max())
        naoEInteiro(S);
    return int(valor);
}

int intPow(int Base, int Expo) {
    // Unsigned multiplication gives the two's-complement wrap without signed overflow.
    std::uint32_t result = 1;
    // For example, 10 to the 10th wraps to 1410065408.
    for (int i = 0; i < Expo; ++i)
        result *= static_cast<std::uint32_t>(Base);
    return static_cast<std::int32_t>(result);
}

int intPow10(int Exponent) {
    return intPow(10, Exponent);
}

QString intZero(int a, int Len) {
    return strPadZeroL(QString::number(a), Len);
}

bool fltEqualZero(long double P) {
    // The bound is the double 1e-8 (a hair above the decimal), so that a caller's own 0.00000001,
    // which arrives as a double, still counts as zero.
    constexpr long double bound = 0.00000001;
    return P >= -bound && P <= bound;
}

double fltRound(long double P, int Decimals) {
    const int factor = intPow10(std::clamp(Decimals, 0, 9));
    const long double scaled = P * factor;
    // The half is added away from zero and the fraction then cut: -2.5 with no decimals becomes
    // -3.0 and stays -3.
    const long double help = std::trunc(P < 0 ? scaled - 0.5L : scaled + 0.5L);
    // Also turns a negative zero into plain 0.0, as for -0.3 with no decimals. With nine decimals,
    // 0.000000005 ends here too.
    if (fltEqualZero(help / factor))
        return 0.0;
    // Dividing in double an integer that double holds exactly is one correctly rounded step, so
    // the result is the double literal of the rounded decimal. Dividing in extended and then
    // narrowing rounds twice and sometimes lands one unit off.
    constexpr long double exactInDouble = 9007199254740992.0L; // 2^53
    if (std::fabs(help) < exactInDouble)
        return static_cast<double>(help) / static_cast<double>(factor);
    return static_cast<double>(help / factor);
}

// --- dates ----------------------------------------------------------------------------------

int dateYear(const QDate& D) {
    return D.year();
}

int dateMonth(const QDate& D) {
    return D.month();
}

int dateDay(const QDate& D) {
    return D.day();
}

int dateDayOfWeek(const QDate& D) {
    if (!D.isValid())
        return 0;
    return D.dayOfWeek() % 7; // Qt counts Monday 1 to Sunday 7
}

bool dateLeapYear(const QDate& D) {
    const int year = D.year();
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int dateDaysInMonth(const QDate& D) {
    static constexpr int daysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (!D.isValid())
        return 0;
    const int month = D.month();
    // The validity check above keeps the index within 0..11.
    return daysInMonth[month - 1] + ((month == 2 && dateLeapYear(D)) ? 1 : 0);
}

// --- document numbers -----------------------------------------------------------------------

bool ValidaCPF(const QString& num) {
    if (num.size() < 11)
        return false;
    int digits[11];
    for (int i = 0; i < 11; ++i) {
        if (!isAsciiDigit(num.at(i)))
            return false;
        digits[i] = digitValue(num.at(i));
    }

    // Weights run 10 down to 2. For 111444777 the sum is 162, giving 3.
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += digits[i] * (10 - i);
    const int first = checkDigitFromSum(sum);

    sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += digits[i] * (11 - i);
    // The computed first digit is weighed, not the typed one. For 111444777 this makes 198 + 6 =
    // 204, remainder 6, so the second digit is 5 and the number ends in 35.
    sum += first * 2;
    const int second = checkDigitFromSum(sum);

    return first == digits[9] && second == digits[10];
}

bool ValidaCGC(const QString& xCNPJ) {
    const QString checkPart = xCNPJ.right(2);
    const QString numberPart = xCNPJ.left(std::max<qsizetype>(0, xCNPJ.size() - 2));

    QList<int> digits;
    digits.reserve(numberPart.size());
    bool hasLetter = false;
    for (QChar c : numberPart) {
        if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.'))
            continue;
        if (isAsciiDigit(c)) {
            digits.append(digitValue(c));
        } else if (isAsciiLetter(c)) {
            hasLetter = true;
            digits.append(digitValue(asciiUpper(c)));
        } else {
            throw ConversionError(
                QStringLiteral("'%1' não é um valor inteiro válido no CNPJ '%2'").arg(c).arg(xCNPJ).toStdString());
        }
    }
    if (hasLetter && digits.size() != 12)
        return false;

    // Weights run 5..2 then 9..2 for the first digit and 6..2 then 9..3 for the second; written
    // by position so that a number of unusual length is still weighed the same way.
    int sum = 0;
    for (int i = 1; i <= digits.size(); ++i)
        sum += digits.at(i - 1) * (i <= 4 ? 6 - i : 14 - i);
    const int first = checkDigitFromSum(sum);

    sum = 0;
    for (int i = 1; i <= digits.size(); ++i)
        sum += digits.at(i - 1) * (i <= 5 ? 7 - i : 15 - i);
    sum += first * 2;
    const int second = checkDigitFromSum(sum);

    return QString::number(first) + QString::number(second) == checkPart;
}

QString cnpjForComparison(const QString& cnpj) {
    QString kept;
    kept.reserve(cnpj.size());
    for (QChar c : cnpj) {
        if (c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('-') || c == kBlank)
            continue;
        kept.append(asciiUpper(c));
    }
    return kept;
}

bool isAlphanumericCnpj(const QString& cnpj) {
    if (cnpj.size() != 14 || !isAsciiDigit(cnpj.at(12)) || !isAsciiDigit(cnpj.at(13)))
        return false;
    bool hasLetter = false;
    for (int i = 0; i < 12; ++i) {
        const QChar c = cnpj.at(i);
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            hasLetter = true;
        else if (!isAsciiDigit(c))
            return false;
    }
    return hasLetter;
}

QString FormataCPF(const QString& Identificacao) {
    const QString trimmed = strTrim(Identificacao);
    // The length limit counts surrounding blanks, although the layout uses the trimmed text.
    if (trimmed.isEmpty() || Identificacao.size() <= 7)
        return QString();
    // Short numbers are filled with blanks, not zeros: "12345678" becomes "   .123.456-78".
    const QString padded = strPadL(trimmed, 11);
    return padded.mid(0, 3) + QLatin1Char('.') + padded.mid(3, 3) + QLatin1Char('.') + padded.mid(6, 3) +
           QLatin1Char('-') + padded.mid(9, 2) + padded.mid(11);
}

} // namespace xProcs
