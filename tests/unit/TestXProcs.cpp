/*
 * Pins down the results of the xProcs helpers for text, numbers, dates and the Brazilian CPF and
 * CNPJ numbers, edge cases above all. Most tests are a pair: Qt Test calls the slot ending in
 * _data to fill a table, then runs the slot of the same name once per row. QFETCH picks the
 * columns up by name and type, so a renamed or retyped column must change in both slots. Rows
 * share no state, and each can be run alone.
 */
#include "util/xProcs.h"

#include <QTest>

#include <climits>
#include <cmath>

using namespace xProcs;

class TestXProcs : public QObject {
    Q_OBJECT

private slots:
    void trimming_data();
    void trimming();
    void padding_data();
    void padding();
    void leftRight_data();
    void leftRight();
    void cutLast_data();
    void cutLast();
    void deleteFirstOccurrence_data();
    void deleteFirstOccurrence();
    void split_data();
    void split();
    void soNumero_data();
    void soNumero();

    void strToInt_data();
    void strToInt();
    void power_data();
    void power();
    void intZero_data();
    void intZero();
    void equalZero_data();
    void equalZero();
    void round_data();
    void round();
    void iifPicksBranchAndCommonType();

    void dayOfWeek_data();
    void dayOfWeek();
    void daysInMonth_data();
    void daysInMonth();
    void dateParts();

    void cpf_data();
    void cpf();
    void cnpj_data();
    void cnpj();
    void cnpjConversionFailure_data();
    void cnpjConversionFailure();
    void cnpjForComparison_data();
    void cnpjForComparison();
    void formataCpf_data();
    void formataCpf();
};

// --- text -----------------------------------------------------------------------------------

// clang-format off
void TestXProcs::trimming_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("chL");     // strTrimChL with '*'
    QTest::addColumn<QString>("chR");     // strTrimChR with '*'
    QTest::addColumn<QString>("trimmed"); // strTrim

    QTest::newRow("both sides") << "**a*b**" << "a*b**" << "**a*b" << "**a*b**";
    // Text made up of nothing but the trimmed character shrinks to empty from either side, so the
    // scan has to stop at the end of the text.
    QTest::newRow("only the character") << "***" << "" << "" << "***";
    QTest::newRow("empty") << "" << "" << "" << "";
    QTest::newRow("blanks") << "  a b  " << "  a b  " << "  a b  " << "a b";
    // strTrim removes the space character and nothing else. QString::trimmed would also take the
    // tabs and give "abc".
    QTest::newRow("tab is not a blank") << "\t abc \t" << "\t abc \t" << "\t abc \t" << "\t abc \t";
    // Trimming stops at the first character that is not a space: the leading space goes, and the
    // tab behind it stays.
    QTest::newRow("blank before tab") << " \tx " << " \tx " << " \tx " << "\tx";
}
// clang-format on

void TestXProcs::trimming() {
    QFETCH(QString, input);
    QFETCH(QString, chL);
    QFETCH(QString, chR);
    QFETCH(QString, trimmed);
    QCOMPARE(strTrimChL(input, QLatin1Char('*')), chL);
    QCOMPARE(strTrimChR(input, QLatin1Char('*')), chR);
    QCOMPARE(strTrim(input), trimmed);
}

// clang-format off
void TestXProcs::padding_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("len");
    QTest::addColumn<QString>("withStar"); // strPadChL with '*'
    QTest::addColumn<QString>("withBlank");
    QTest::addColumn<QString>("withZero");

    // The three pads differ on " 12 ", four characters long, at length 5. Star and blank padding
    // count the blanks and add one character; zero padding trims to "12" first and then adds three
    // zeros.
    QTest::newRow("zero pad trims blanks first") << " 12 " << 5 << "* 12 " << "  12 " << "00012";
    // The length is a minimum, not a width: text past it comes back whole.
    QTest::newRow("longer is never cut") << "123456" << 4 << "123456" << "123456" << "123456";
    QTest::newRow("empty to eleven") << "" << 11 << "***********" << "           " << "00000000000";
    QTest::newRow("exact length") << "abc" << 3 << "abc" << "abc" << "abc";
    QTest::newRow("negative length") << "ab" << -2 << "ab" << "ab" << "ab";
    // Already three long, so star and blank padding add nothing. Zero padding trims it to empty
    // and fills all three places.
    QTest::newRow("only blanks") << "   " << 3 << "   " << "   " << "000";
}
// clang-format on

void TestXProcs::padding() {
    QFETCH(QString, input);
    QFETCH(int, len);
    QFETCH(QString, withStar);
    QFETCH(QString, withBlank);
    QFETCH(QString, withZero);
    QCOMPARE(strPadChL(input, QLatin1Char('*'), len), withStar);
    QCOMPARE(strPadL(input, len), withBlank);
    QCOMPARE(strPadZeroL(input, len), withZero);
}

// clang-format off
void TestXProcs::leftRight_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("len");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");

    QTest::newRow("shorter than text") << "abcdef" << 3 << "abc" << "def";
    // Asking for more than there is gives the whole text, without padding.
    QTest::newRow("longer than text") << "abc" << 5 << "abc" << "abc";
    QTest::newRow("same length") << "abc" << 3 << "abc" << "abc";
    QTest::newRow("zero") << "abc" << 0 << "" << "";
    // QString::left and QString::right return the whole text for a negative count, so these
    // helpers differ from them here.
    QTest::newRow("negative") << "abc" << -1 << "" << "";
    QTest::newRow("empty text") << "" << 2 << "" << "";
    // Counting goes by QChar, not by UTF-8 byte: "ação" has four characters but six bytes, and a
    // cut after two bytes would split the "ç".
    QTest::newRow("accented characters count once") << "ação" << 2 << "aç" << "ão";
}
// clang-format on

void TestXProcs::leftRight() {
    QFETCH(QString, input);
    QFETCH(int, len);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QCOMPARE(strLeft(input, len), left);
    QCOMPARE(strRight(input, len), right);
}

// clang-format off
void TestXProcs::cutLast_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The last character goes whatever it is; the comma has no special standing, as the next row
    // shows.
    QTest::newRow("text") << "abc," << "abc";
    QTest::newRow("one character") << "a" << "";
    QTest::newRow("empty stays empty") << "" << "";
}
// clang-format on

void TestXProcs::cutLast() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(strCutLast(input), expected);
}

// clang-format off
void TestXProcs::deleteFirstOccurrence_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("expected");
    // One occurrence is removed: "abcabc" loses the "bc" at index 1 and keeps the later one, which
    // leaves "aabc".
    QTest::newRow("first of two") << "abcabc" << "bc" << "aabc";
    QTest::newRow("absent") << "abc" << "x" << "abc";
    // An empty search text would be found at position 0, but there is nothing to remove and the
    // text stays as it is.
    QTest::newRow("empty source") << "abc" << "" << "abc";
    QTest::newRow("whole text") << "abc" << "abc" << "";
    QTest::newRow("in empty text") << "" << "a" << "";
}
// clang-format on

void TestXProcs::deleteFirstOccurrence() {
    QFETCH(QString, input);
    QFETCH(QString, src);
    QFETCH(QString, expected);

    // strDelete changes its first argument in place, so each overload gets its own copy. The rows
    // are plain ASCII, so the conversion to Latin-1 loses nothing.
    QByteArray bytes = input.toLatin1();
    strDelete(bytes, src.toLatin1());
    QCOMPARE(bytes, expected.toLatin1());

    QString text = input;
    strDelete(text, src);
    QCOMPARE(text, expected);
}

// clang-format off
void TestXProcs::split_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QChar>("delimiter");
    QTest::addColumn<QStringList>("pieces");

    const QChar dot = QLatin1Char('.');
    // A delimiter closes a piece, and what follows the last delimiter counts only if it is not
    // empty. "1.2..3." therefore gives four pieces, where QString::split would give a fifth, empty
    // one.
    QTest::newRow("inner empty kept, trailing dropped") << "1.2..3." << dot << QStringList{"1", "2", "", "3"};
    QTest::newRow("empty text") << "" << dot << QStringList{};
    // QString::split would return one empty piece for empty text; here the list itself is empty,
    // so callers cannot count on a first element.
    QTest::newRow("no delimiter") << "abc" << dot << QStringList{"abc"};
    QTest::newRow("delimiter only") << "." << dot << QStringList{""};
    // Two delimiters close two empty pieces; nothing follows the second, so there is no third.
    QTest::newRow("two delimiters") << ".." << dot << QStringList{"", ""};
    QTest::newRow("leading delimiter") << ".a" << dot << QStringList{"", "a"};
    // The explicit QChar matches the column's declared type; Qt Test does not convert between
    // types when a row is filled.
    QTest::newRow("nothing trimmed") << " a ; b " << QChar(QLatin1Char(';')) << QStringList{" a ", " b "};
}
// clang-format on

void TestXProcs::split() {
    QFETCH(QString, value);
    QFETCH(QChar, delimiter);
    QFETCH(QStringList, pieces);
    QCOMPARE(Split(value, delimiter), pieces);
}

// clang-format off
void TestXProcs::soNumero_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("phone") << "(341) 001-2" << "3410012";
    QTest::newRow("cnpj with separators") << "12.345.678/0001-90" << "12345678000190";
    QTest::newRow("no digits") << "abc -" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("other scripts' digits dropped") << QString::fromUtf8("\u0661\u06623\uFF14") << "3";
}
// clang-format on

void TestXProcs::soNumero() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(SoNumero(input), expected);
}

// --- numbers --------------------------------------------------------------------------------

// clang-format off
void TestXProcs::strToInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fitsInt");
    QTest::addColumn<bool>("fitsInt64");
    // Holds 0 as a filler where neither conversion succeeds; the test does not read it in those
    // rows.
    QTest::addColumn<qint64>("value");
    QTest::newRow("digits")           << "123"                  << true  << true  << qint64(123);
    QTest::newRow("blanks around")    << "  42 "                << true  << true  << qint64(42);
    QTest::newRow("negative")         << "-7"                   << true  << true  << qint64(-7);
    QTest::newRow("int's largest")    << "2147483647"           << true  << true  << qint64(2147483647);
    // One past the largest int: StrToInt has to throw rather than wrap to a negative number, while
    // StrToInt64 returns the value.
    QTest::newRow("past int")         << "2147483648"           << false << true  << qint64(2147483648LL);
    QTest::newRow("below int")        << "-2147483649"          << false << true  << qint64(-2147483649LL);
    // This is 2^63, one more than a qint64 can hold, so both conversions throw.
    QTest::newRow("past int64")       << "9223372036854775808"  << false << false << qint64(0);
    QTest::newRow("empty")            << ""                     << false << false << qint64(0);
    QTest::newRow("letters")          << "12a"                  << false << false << qint64(0);
    // A decimal comma makes the text invalid; it is neither cut to 1 nor rounded to 2.
    QTest::newRow("decimal")          << "1,5"                  << false << false << qint64(0);
}
// clang-format on

void TestXProcs::strToInt() {
    QFETCH(QString, text);
    QFETCH(bool, fitsInt);
    QFETCH(bool, fitsInt64);
    QFETCH(qint64, value);
    if (fitsInt)
        QCOMPARE(StrToInt(text), int(value));
    else
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, StrToInt(text));
    if (fitsInt64) {
        QCOMPARE(StrToInt64(text), value);
    } else {
        // Caught by hand because the message is checked too, and QVERIFY_THROWS_EXCEPTION looks at
        // the type alone. The message quotes the text as it was passed in.
        try {
            StrToInt64(text);
            QFAIL("no exception");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
        }
    }
}

// clang-format off
void TestXProcs::power_data() {
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("expo");
    QTest::addColumn<int>("expected");
    QTest::newRow("2^10") << 2 << 10 << 1024;
    QTest::newRow("zero exponent") << 7 << 0 << 1;
    QTest::newRow("negative base") << -3 << 3 << -27;
    QTest::newRow("10^9") << 10 << 9 << 1000000000;
    // 2^31 is one more than INT_MAX and comes out as INT_MIN. Signed overflow is undefined in C++,
    // so a plain int multiplication cannot be relied on to give this result.
    QTest::newRow("2^31 wraps") << 2 << 31 << INT_MIN;
    // 10000000000 minus twice 2^32 (8589934592) leaves 1410065408.
    QTest::newRow("10^10 wraps") << 10 << 10 << 1410065408;
    // A negative exponent gives 1, the same as exponent zero, and not a fraction cut to 0.
    QTest::newRow("negative exponent") << 5 << -1 << 1;
}
// clang-format on

void TestXProcs::power() {
    QFETCH(int, base);
    QFETCH(int, expo);
    QFETCH(int, expected);
    QCOMPARE(intPow(base, expo), expected);
    // The base 10 rows serve intPow10 as well, so both functions must wrap alike for 10^10.
    if (base == 10)
        QCOMPARE(intPow10(expo), expected);
}

// clang-format off
void TestXProcs::intZero_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("len");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << 7 << 3 << "007";
    QTest::newRow("longer kept") << 1234 << 3 << "1234";
    // The minus counts as a character of the text: "-5" gets two zeros in front to reach four,
    // giving "00-5", which no longer reads as a number.
    QTest::newRow("zeros before minus") << -5 << 4 << "00-5";
    QTest::newRow("zero") << 0 << 0 << "0";
}
// clang-format on

void TestXProcs::intZero() {
    QFETCH(int, value);
    QFETCH(int, len);
    QFETCH(QString, expected);
    // Qualified because the test slot of the same name hides the helper inside this class, even
    // with the using directive above.
    QCOMPARE(xProcs::intZero(value, len), expected);
}

// clang-format off
void TestXProcs::equalZero_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("zero") << 0.0 << true;
    // The limit of 1e-8 belongs to zero on both sides; 1.1e-8 is already outside.
    QTest::newRow("upper bound") << 0.00000001 << true;
    QTest::newRow("lower bound") << -0.00000001 << true;
    QTest::newRow("just above") << 0.000000011 << false;
    QTest::newRow("just below") << -0.000000011 << false;
    QTest::newRow("one cent") << 0.01 << false;
}
// clang-format on

void TestXProcs::equalZero() {
    QFETCH(double, value);
    QFETCH(bool, expected);
    QCOMPARE(fltEqualZero(value), expected);
}

// clang-format off
void TestXProcs::round_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");

    // Halves go away from zero. This row and its negative tell that apart from rounding to even,
    // which would give 2 and -2; the 7.5 rows give 8 under both rules but catch a half rounded
    // down.
    QTest::newRow("half up") << 2.5 << 0 << 3.0;
    QTest::newRow("negative half away from zero") << -2.5 << 0 << -3.0;
    QTest::newRow("7.5") << 7.5 << 0 << 8.0;
    QTest::newRow("-7.5") << -7.5 << 0 << -8.0;
    // 0.125 has an exact binary form, so this is a true half: 12.5 hundredths become 13. Rounding
    // to even would give 0.12.
    QTest::newRow("0.125 to cents") << 0.125 << 2 << 0.13;
    QTest::newRow("-0.125 to cents") << -0.125 << 2 << -0.13;
    QTest::newRow("0.375 to cents") << 0.375 << 2 << 0.38;
    QTest::newRow("-0.375 to cents") << -0.375 << 2 << -0.38;
    QTest::newRow("-1.235 stored above the half") << -1.235 << 2 << -1.24;
    // The nearest double to 1.005 is about 1.0049999999999999, just under the half, so it goes
    // down to 1.0. Rounding follows the stored value, not the decimal text.
    QTest::newRow("1.005 stored below the half") << 1.005 << 2 << 1.0;
    QTest::newRow("three decimals") << 1234.5678 << 3 << 1234.568;
    QTest::newRow("nine decimals") << 1.2345678915 << 9 << 1.234567892;
    QTest::newRow("installment 10/3") << 10.0 / 3.0 << 2 << 3.33;
    QTest::newRow("installment 20/3") << 20.0 / 3.0 << 2 << 6.67;
    // Nine decimals could hold 0.000000004, but a value this close to zero comes out as exactly 0.
    // The 2e-8 row below shows that the cut stops short of that value.
    QTest::newRow("within 1e-8 of zero") << 0.000000004 << 9 << 0.0;
    QTest::newRow("rounds to 5e-9, still zero") << 0.0000000049 << 9 << 0.0;
    QTest::newRow("2e-8 is not zero") << 0.00000002 << 9 << 0.00000002;
    // Rounding -0.4 naturally yields -0.0; the sign check in round() demands a plain zero.
    QTest::newRow("negative to zero") << -0.4 << 0 << 0.0;
    // Adding 0.5 in double would round these up to the next integer.
    QTest::newRow("largest double below a half") << 0.49999999999999994 << 0 << 0.0;
    // From 2^52 on, neighbouring doubles are 1 apart. Adding 0.5 to 4503599627370497 falls midway
    // between two of them, and the tie goes to the even one, 4503599627370498.
    QTest::newRow("2^52 + 1") << 4503599627370497.0 << 0 << 4503599627370497.0;
    // Dividing in extended and then narrowing to double lands one unit off the literal here.
    QTest::newRow("six decimals equal the literal") << 0.002877 << 6 << 0.002877;
    // With twelve decimals really applied, 0.1234567891 would come back unchanged; losing its
    // tenth digit proves the cap at nine.
    QTest::newRow("decimals above nine taken as nine") << 0.1234567891 << 12 << 0.123456789;
}
// clang-format on

void TestXProcs::round() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    const double result = fltRound(value, decimals);
    // Exact comparison on purpose: amounts are compared and bound as these doubles.
    QVERIFY2(result == expected,
             qPrintable(QStringLiteral("got %1, expected %2").arg(result, 0, 'g', 17).arg(expected, 0, 'g', 17)));
    // -0.0 == 0.0 is true, so the comparison above cannot see a wrong sign, yet it would show as a
    // minus when the amount is printed.
    if (expected == 0.0)
        QVERIFY2(!std::signbit(result), "a rounded zero must not be negative");
}

void TestXProcs::iifPicksBranchAndCommonType() {
    QCOMPARE(iif(true, 1, 2), 1);
    QCOMPARE(iif(false, 1, 2), 2);
    const auto mixed = iif(false, 1, 2.5);
    // Checked while compiling: int and double must meet in double, or the 2.5 would be cut to 2.
    // The const comes from the declaration of mixed.
    static_assert(std::is_same_v<decltype(mixed), const double>);
    QCOMPARE(mixed, 2.5);
    // A QString and a plain literal have QString as their common type, whichever branch is picked.
    QCOMPARE(iif(true, QStringLiteral("S"), "N"), QStringLiteral("S"));
    QCOMPARE(iif(false, QStringLiteral("S"), "N"), QStringLiteral("N"));
}

// --- dates ----------------------------------------------------------------------------------

// clang-format off
void TestXProcs::dayOfWeek_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("expected");
    // Days run from 0 for Sunday to 6 for Saturday. QDate::dayOfWeek counts Monday as 1 and Sunday
    // as 7, so the two must not be mixed.
    QTest::newRow("sunday") << QDate(2023, 1, 1) << 0;
    QTest::newRow("monday") << QDate(2023, 1, 2) << 1;
    QTest::newRow("saturday") << QDate(2023, 1, 7) << 6;
    QTest::newRow("leap day 2024 thursday") << QDate(2024, 2, 29) << 4;
}
// clang-format on

void TestXProcs::dayOfWeek() {
    QFETCH(QDate, date);
    QFETCH(int, expected);
    QCOMPARE(dateDayOfWeek(date), expected);
    // One minute before midnight, the QDateTime overload must still give the same day as the plain
    // date.
    QCOMPARE(dateDayOfWeek(QDateTime(date, QTime(23, 59))), expected);
}

// clang-format off
void TestXProcs::daysInMonth_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("leap");
    QTest::newRow("february 2024") << QDate(2024, 2, 10) << 29 << true;
    // 2100 divides by 100 but not by 400, so it is no leap year; 2000 divides by 400 and is one.
    QTest::newRow("february 2100") << QDate(2100, 2, 1) << 28 << false;
    QTest::newRow("february 2000") << QDate(2000, 2, 15) << 29 << true;
    QTest::newRow("february 2023") << QDate(2023, 2, 28) << 28 << false;
    QTest::newRow("april") << QDate(2023, 4, 30) << 30 << false;
    QTest::newRow("december") << QDate(2024, 12, 1) << 31 << true;
    QTest::newRow("january of leap year") << QDate(2024, 1, 31) << 31 << true;
    // An invalid date has 0 days. Its leap value is a filler, since the test asks for the leap
    // year of valid dates only.
    QTest::newRow("invalid date") << QDate() << 0 << false;
}
// clang-format on

void TestXProcs::daysInMonth() {
    QFETCH(QDate, date);
    QFETCH(int, expected);
    QFETCH(bool, leap);
    QCOMPARE(dateDaysInMonth(date), expected);
    if (date.isValid())
        QCOMPARE(dateLeapYear(date), leap);
}

void TestXProcs::dateParts() {
    // Year, month and day all differ, so a mix-up between the parts cannot pass. Both the
    // QDateTime and the QDate overloads are tried.
    const QDateTime moment(QDate(2024, 3, 9), QTime(18, 30));
    QCOMPARE(dateYear(moment), 2024);
    QCOMPARE(dateMonth(moment), 3);
    QCOMPARE(dateDay(moment), 9);
    QCOMPARE(dateYear(moment.date()), 2024);
    QCOMPARE(dateMonth(moment.date()), 3);
    QCOMPARE(dateDay(moment.date()), 9);
}

// --- document numbers -----------------------------------------------------------------------

// clang-format off
void TestXProcs::cpf_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("valid");

    // The first nine digits times 10 down to 2 sum to 295, remainder 9 by 11, so the first check
    // digit is 11 - 9 = 2. With that 2 included and weights 11 down to 2 the sum is 347, remainder
    // 6, giving 5.
    QTest::newRow("valid") << "52998224725" << true;
    QTest::newRow("valid 123456789-09") << "12345678909" << true;
    QTest::newRow("first remainder 0") << "98765432100" << true;
    // The first sum is 133, remainder 1. 11 - 1 = 10 does not fit in one digit, so the check digit
    // is 0, as it is for remainder 0.
    QTest::newRow("first remainder 1") << "30401198006" << true;
    QTest::newRow("all zeros") << "00000000000" << true;
    // Repeated digits satisfy the arithmetic: the sums 54 and 65 both leave 10, so both check
    // digits are 1. No separate rule turns such numbers down.
    QTest::newRow("all ones") << "11111111111" << true;
    QTest::newRow("wrong second digit") << "52998224726" << false;
    QTest::newRow("wrong first digit") << "52998224715" << false;
    QTest::newRow("first digit 1 instead of 0") << "30401198016" << false;
    QTest::newRow("ten digits") << "5299822472" << false;
    QTest::newRow("empty") << "" << false;
    // Separators are not removed here, unlike in ValidaCGC, so a formatted CPF has to be reduced
    // to its digits first.
    QTest::newRow("with separators") << "529.982.247-25" << false;
    QTest::newRow("letter") << "5299822472a" << false;
    QTest::newRow("leading blank") << " 52998224725" << false;
    // Eleven characters are examined from the start and the rest is ignored, whereas a leading
    // blank shifts the digits and fails the row above.
    QTest::newRow("characters after 11th ignored") << "52998224725xyz" << true;
}
// clang-format on

void TestXProcs::cpf() {
    QFETCH(QString, number);
    QFETCH(bool, valid);
    QCOMPARE(ValidaCPF(number), valid);
}

// clang-format off
void TestXProcs::cnpj_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("valid");

    // Weights 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 give 102, remainder 3 by 11, so the first check
    // digit is 8. The second pass puts a 6 in front of those weights and includes the 8: 120,
    // remainder 10, giving 1.
    QTest::newRow("valid") << "11222333000181" << true;
    QTest::newRow("valid with separators") << "11.222.333/0001-81" << true;
    QTest::newRow("leading zero") << "04597745000130" << true;
    // The first sum is 232, remainder 1, which gives check digit 0 just as for a CPF.
    QTest::newRow("first remainder 1") << "48343526119505" << true;
    QTest::newRow("valid 33.592.495/0001-44") << "33.592.495/0001-44" << true;
    QTest::newRow("fourteen zeros") << "00000000000000" << true;
    QTest::newRow("wrong second digit") << "11222333000182" << false;
    QTest::newRow("wrong second digit with separators") << "11.222.333/0001-82" << false;
    QTest::newRow("wrong first digit") << "11222333000191" << false;
    // Letters in the two check places are a plain false, not a ConversionError.
    QTest::newRow("check digits not digits") << "112223330001AB" << false;
    QTest::newRow("empty") << "" << false;
    // Alphanumeric CNPJs: letters in the first twelve places, each weighing its character code minus 48.
    QTest::newRow("published alphanumeric example") << "12.ABC.345/01DE-35" << true;
    // A to E weigh 17 to 21. The first sum is 459, remainder 8, giving 3; the second is 424,
    // remainder 6, giving 5, hence the ending 35.
    QTest::newRow("alphanumeric without separators") << "12ABC34501DE35" << true;
    // Letters have to be raised to upper case before weighing: "a" would count 97 - 48 = 49
    // instead of 17, and the two leave different remainders by 11.
    QTest::newRow("alphanumeric in lower case") << "12.abc.345/01de-35" << true;
    QTest::newRow("alphanumeric, letters all over the root") << "ABCDEFGH000195" << true;
    QTest::newRow("alphanumeric, wrong second digit") << "12ABC34501DE36" << false;
    QTest::newRow("alphanumeric, wrong first digit") << "12ABC34501DE25" << false;
    QTest::newRow("alphanumeric, letter among the check digits") << "12ABC34501DE3A" << false;
    // A letter is allowed in this place; the check digits are what fail. The A adds 17 x 5 = 85 to
    // 102, and 187 leaves remainder 0, so the first digit would have to be 0, not 8.
    QTest::newRow("alphanumeric, letter in the order") << "11222333A00181" << false;
    // Thirteen characters whose last two are what the weights give for the eleven before them.
    QTest::newRow("alphanumeric, thirteen characters") << "12ABC3450DE08" << false;
    // A valid number with one character too many is refused, while ValidaCPF ignores what follows
    // its eleventh character.
    QTest::newRow("alphanumeric, fifteen characters") << "12ABC34501DE350" << false;
}
// clang-format on

void TestXProcs::cnpj() {
    QFETCH(QString, number);
    QFETCH(bool, valid);
    QCOMPARE(ValidaCGC(number), valid);
}

// clang-format off
void TestXProcs::cnpjConversionFailure_data() {
    QTest::addColumn<QString>("number");
    // The Ç is a letter but not one from A to Z, so it has no weight and the call throws instead
    // of returning false.
    QTest::newRow("letter outside A to Z") << "11222333\u00c700181";
    // Blanks and commas are not among the separators ValidaCGC takes out; dot, slash and hyphen
    // are. Callers passing typed text have to expect the exception.
    QTest::newRow("blanks") << "11 222 333 0001 81";
    QTest::newRow("comma") << "11,222,333000181";
}
// clang-format on

void TestXProcs::cnpjConversionFailure() {
    QFETCH(QString, number);
    QVERIFY_THROWS_EXCEPTION(ConversionError, ValidaCGC(number));
}

// clang-format off
void TestXProcs::cnpjForComparison_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("digits") << "11222333000181" << "11222333000181";
    QTest::newRow("separators and blanks") << " 11.222.333/0001-81 " << "11222333000181";
    // Blanks inside are dropped too, so this text can be compared although ValidaCGC throws on it.
    QTest::newRow("blanks inside") << "11 222 333 0001 81" << "11222333000181";
    QTest::newRow("alphanumeric keeps its letters") << "12.ABC.345/01DE-35" << "12ABC34501DE35";
    QTest::newRow("lower case") << "12.abc.345/01de-35" << "12ABC34501DE35";
    // Characters other than blanks and the usual separators are kept, so two texts that differ in
    // them do not compare as equal.
    QTest::newRow("other characters stay") << "12_ABC*345" << "12_ABC*345";
    QTest::newRow("empty") << "" << "";
}
// clang-format on

void TestXProcs::cnpjForComparison() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(xProcs::cnpjForComparison(input), expected);
}

// clang-format off
void TestXProcs::formataCpf_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("eleven digits") << "52998224725" << "529.982.247-25";
    // Short numbers are aligned to the right in eleven places: three blanks fill the first group,
    // then come 123, 456 and 78.
    QTest::newRow("eight digits") << "12345678" << "   .123.456-78";
    // Eight characters are the least that gets formatted; seven give an empty result, not the
    // input back.
    QTest::newRow("seven digits") << "1234567" << "";
    QTest::newRow("blanks only") << "           " << "";
    QTest::newRow("empty") << "" << "";
    // The blanks around are trimmed before the length is looked at, so this matches the plain
    // eight-digit row.
    QTest::newRow("blank-surrounded eight digits") << "  12345678  " << "   .123.456-78";
    // The groups are cut from the left as 3, 3 and 3, and whatever remains follows the hyphen,
    // here five digits. Nothing is lost, but the result is not a CNPJ layout.
    QTest::newRow("cnpj keeps every digit") << "11222333000181" << "112.223.330-00181";
}
// clang-format on

void TestXProcs::formataCpf() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(FormataCPF(input), expected);
}

// Runs without any application object, which these helpers do not need. A test that relies on an
// event loop or on QCoreApplication would need another main macro.
QTEST_APPLESS_MAIN(TestXProcs)
#include "TestXProcs.moc"
