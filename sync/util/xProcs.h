#pragma once

// Text, number, date and document-number helpers shared by the integrator's posting code.
// Texts are counted in characters; "blank" means the space character alone, so tabs and line
// breaks are ordinary characters to every routine here.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <type_traits>

namespace xProcs {

// Raised by ValidaCGC when the number part of a CNPJ holds something that is not a digit, a letter A to
// Z or one of its separators. The only caller passes digits, so reaching this is a programming error there.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --- text -----------------------------------------------------------------------------------

QString strTrimChL(const QString& S, QChar C);
QString strTrimChR(const QString& S, QChar C);
QString strTrim(const QString& S);
// Pads on the left up to Len characters; a longer S comes back whole, never cut.
QString strPadChL(const QString& S, QChar C, int Len);
QString strPadL(const QString& S, int Len);
QString strPadZeroL(const QString& S, int Len);
QString strLeft(const QString& S, int Len);
QString strRight(const QString& S, int Len);
QString strCutLast(const QString& S);
// Removes the first occurrence of Src only.
void strDelete(QByteArray& S, const QByteArray& Src);
void strDelete(QString& S, const QString& Src);
// Empty pieces between delimiters are kept, but a trailing delimiter adds no empty last piece.
QStringList Split(const QString& aValue, QChar aDelimiter);
// Keeps the ASCII digits only; other scripts' digits are dropped as well.
QString SoNumero(const QString& Texto);

// --- numbers --------------------------------------------------------------------------------

// An integer written as text (blanks around it allowed); std::invalid_argument "'<text>' não é um valor
// inteiro válido" when there is none, or it does not fit.
int StrToInt(const QString& S);
qint64 StrToInt64(const QString& S);

// 32-bit arithmetic that wraps on overflow, as the ERP's own routines do; Expo <= 0 gives 1.
int intPow(int Base, int Expo);
int intPow10(int Exponent);
// The zeros go in front of a minus sign: intZero(-5, 4) is "00-5".
QString intZero(int a, int Len);
bool fltEqualZero(long double P);
// Half away from zero on the exact binary value of P, worked in extended precision. The result
// is the double nearest to the rounded decimal, so fltRound(0.125, 2) == 0.13 holds exactly.
// Decimals outside 0..9 are taken as the nearest end of that range (10^10 no longer fits the
// 32-bit factor).
double fltRound(long double P, int Decimals);

// Both branches are evaluated by the caller, as with any function call; this is not ?:.
template <typename T, typename F> std::common_type_t<T, F> iif(bool Condicao, const T& Verdadeiro, const F& Falso) {
    if (Condicao)
        return Verdadeiro;
    return Falso;
}

// --- dates ----------------------------------------------------------------------------------

int dateYear(const QDate& D);
int dateMonth(const QDate& D);
int dateDay(const QDate& D);
// 0 for Sunday up to 6 for Saturday.
int dateDayOfWeek(const QDate& D);
bool dateLeapYear(const QDate& D);
// 0 for an invalid date.
int dateDaysInMonth(const QDate& D);

inline int dateYear(const QDateTime& D) {
    return dateYear(D.date());
}
inline int dateMonth(const QDateTime& D) {
    return dateMonth(D.date());
}
inline int dateDay(const QDateTime& D) {
    return dateDay(D.date());
}
inline int dateDayOfWeek(const QDateTime& D) {
    return dateDayOfWeek(D.date());
}
inline bool dateLeapYear(const QDateTime& D) {
    return dateLeapYear(D.date());
}
inline int dateDaysInMonth(const QDateTime& D) {
    return dateDaysInMonth(D.date());
}

// --- document numbers -----------------------------------------------------------------------

// Checks the first 11 characters; false for anything shorter or holding a non-digit there.
bool ValidaCPF(const QString& num);
// Accepts ".", "/" and "-" between the digits; throws ConversionError for any other character
// in front of the two check digits. The register's alphanumeric CNPJ is checked by the same weights:
// letters A to Z (in either case) count as their character code minus 48, the check digits stay digits,
// and a number part that holds a letter must be twelve characters long (it has no short form).
bool ValidaCGC(const QString& xCNPJ);
// A CNPJ as stores and customers are compared and stored by it: ".", "/", "-" and blanks removed and the
// letters a to z upper-cased; every other character stays, so that an alphanumeric CNPJ keeps its letters
// and a text that is no CNPJ never turns into one.
QString cnpjForComparison(const QString& cnpj);
// The shape of an alphanumeric CNPJ as cnpjForComparison leaves it: fourteen characters, the first twelve
// digits or letters A to Z with at least one letter, the last two digits. The check digits are not checked.
bool isAlphanumericCnpj(const QString& cnpj);
// ddd.ddd.ddd-dd for texts longer than 7 characters, else empty. Characters past the eleventh
// (a CNPJ) are appended after the pattern so that a message never loses part of a document.
QString FormataCPF(const QString& Identificacao);

} // namespace xProcs
