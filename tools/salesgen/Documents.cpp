#include "Documents.h"

namespace {

int digitAt(const QString& s, int i) {
    return s.at(i).unicode() - '0';
}

// Modulo 11 with weights cycling from 2 up to maxWeight, right to left; results 10 and 11 become 0.
int mod11(const QString& digits, int maxWeight) {
    int sum = 0;
    int weight = 2;
    for (int i = int(digits.size()) - 1; i >= 0; --i) {
        sum += digitAt(digits, i) * weight;
        weight = weight == maxWeight ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

// Modulo 10 with weights 2,1,2,1... from the right, digit products above 9 summed digit by digit: the
// rule of the CMC-7 check digits.
int mod10(const QString& digits) {
    int sum = 0;
    int weight = 2;
    for (int i = int(digits.size()) - 1; i >= 0; --i) {
        int p = digitAt(digits, i) * weight;
        sum += p > 9 ? p - 9 : p;
        weight = weight == 2 ? 1 : 2;
    }
    return (10 - sum % 10) % 10;
}

bool allDigits(const QString& s) {
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

namespace Documents {

QString cnpj(const QString& first12) {
    QString d = first12;
    d += QChar('0' + mod11(d, 9));
    d += QChar('0' + mod11(d, 9));
    return d;
}

QString formatCnpj(const QString& d) {
    return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
}

QString cpf(const QString& first9) {
    // The CPF weights run from 2 upwards without cycling; mod11 with a ceiling above the length does that.
    QString d = first9;
    d += QChar('0' + mod11(d, 11));
    d += QChar('0' + mod11(d, 11));
    return d;
}

bool isValidCpf(const QString& digits) {
    return digits.size() == 11 && allDigits(digits) && cpf(digits.left(9)) == digits;
}

bool isValidCnpj(const QString& digits) {
    return digits.size() == 14 && allDigits(digits) && cnpj(digits.left(12)) == digits;
}

QString ean(const QString& payload) {
    int sum = 0;
    bool three = true;
    for (int i = int(payload.size()) - 1; i >= 0; --i) {
        sum += digitAt(payload, i) * (three ? 3 : 1);
        three = !three;
    }
    return payload + QChar('0' + (10 - sum % 10) % 10);
}

QString cmc7(int bank, int branch, int clearingHouse, int chequeNumber, int kind, qint64 account) {
    const QString bankBranch = QStringLiteral("%1%2").arg(bank, 3, 10, QChar('0')).arg(branch, 4, 10, QChar('0'));
    const QString second =
        QStringLiteral("%1%2%3").arg(clearingHouse, 3, 10, QChar('0')).arg(chequeNumber, 6, 10, QChar('0')).arg(kind);
    const QString accountText = QStringLiteral("%1").arg(account, 10, 10, QChar('0'));
    // The first group carries the check digit of the second one and the third group that of the first.
    return bankBranch + QChar('0' + mod10(second)) + second + QChar('0' + mod10(bankBranch)) + accountText +
           QChar('0' + mod10(accountText));
}

QString cfeKey(int stateCode, const QDate& day, const QString& cnpj14, const QString& satSerial9, int documentNumber,
               int randomCode) {
    const QString body =
        QStringLiteral("%1%2%3").arg(stateCode, 2, 10, QChar('0')).arg(day.toString(QStringLiteral("yyMM")), cnpj14) +
        QStringLiteral("59") + satSerial9 +
        QStringLiteral("%1%2").arg(documentNumber, 6, 10, QChar('0')).arg(randomCode, 6, 10, QChar('0'));
    return body + QChar('0' + mod11(body, 9));
}

} // namespace Documents
