// The text, number, document and date helpers on any text.

#include "config/KorvaConfig.h"
#include "util/DateText.h"
#include "util/URotinasUtilitariasSistema.h"
#include "util/xProcs.h"

#include <QLocale>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool locale = [] {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        return true;
    }();
    (void)locale;
    if (size == 0)
        return 0;
    // The first byte picks the character and lengths the padding helpers get, the rest is the text.
    const QChar c = QChar(data[0]);
    const int len = data[0] % 64 - 8;
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    using namespace xProcs;
    (void)strTrimChL(s, c);
    (void)strTrimChR(s, c);
    (void)strTrim(s);
    (void)strPadChL(s, c, len);
    (void)strPadL(s, len);
    (void)strPadZeroL(s, len);
    (void)strLeft(s, len);
    (void)strRight(s, len);
    (void)strCutLast(s);
    QString copia = s;
    strDelete(copia, s.left(3));
    QByteArray bytes = s.toUtf8();
    strDelete(bytes, s.left(2).toUtf8());

    const QStringList pecas = Split(s, c);
    qsizetype total = 0;
    for (const QString& p : pecas)
        total += p.size() + 1;
    if (total < s.size()) // the pieces and their delimiters cover the text
        std::abort();

    const QString digitos = SoNumero(s);
    for (const QChar d : digitos)
        if (d < QLatin1Char('0') || d > QLatin1Char('9'))
            std::abort();

    (void)ValidaCPF(s);
    try {
        (void)ValidaCGC(s);
    } catch (const ConversionError&) {
        // documented: a character that is not a digit or separator
    }
    (void)FormataCPF(s);

    bool ok = false;
    const QDateTime quando = DateText::StrToDateTime(s, &ok);
    if (ok && !quando.isValid())
        std::abort();
    if (ok)
        (void)DateText::DateTimeToStr(quando);
    (void)tbStrIsDate(s);

    (void)KorvaConvert::StrToIntDef(s, -1);
    (void)KorvaConvert::StrToFloatDef(s, -1, QLocale(QLocale::Portuguese, QLocale::Brazil));
    (void)KorvaConvert::StrToFloatDef(s, -1, QLocale::c());
    return 0;
}
