#include "config/KorvaConfig.h"

#include "config/Scrambling.h"
#include "config/SecretFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QString KorvaConfig::msgNaoEncontrado() {
    return QStringLiteral("KORVA.XML não encontrado");
}

QString KorvaConfig::msgNaoAbre() {
    return QStringLiteral("Não foi possível abrir arquivo KORVA.XML.\n"
                          "Favor, contacte o seu Administrador de Sistemas\n"
                          "(Versão compatível com KORVA 3.x)");
}

QString KorvaConfig::columnName(int n) {
    // Pads to two digits, so 7 gives CAMPO_07; columnNumber() accepts only this eight-character
    // form.
    return QStringLiteral("CAMPO_%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool KorvaConfig::isRequired(int n) {
    return n >= 1 && n <= kColumnCount && n != 59;
}

// The inverse of columnName(), with 0 for any other name: CAMPO_07 gives 7, while CAMPO_7 (too
// short) and CAMPO_81 (out of range) give 0.
static int columnNumber(QStringView name) {
    if (!name.startsWith(u"CAMPO_") || name.size() != 8)
        return 0;
    bool ok = false;
    const int n = name.mid(6).toInt(&ok);
    return ok && n >= 1 && n <= KorvaConfig::kColumnCount ? n : 0;
}

namespace {

constexpr qint64 kReadChunk = 64 * 1024;

// The encoding named by the XML declaration at the head of the file; empty when there is none.
QString declaredEncoding(const QByteArray& head) {
    if (!head.startsWith("<?xml"))
        return {};
    const qsizetype end = head.indexOf("?>");
    static const QRegularExpression encoding(QStringLiteral(R"(\sencoding\s*=\s*(["'])([^"']*)\1)"));
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(end < 0 ? head : head.left(end)));
    return match.hasMatch() ? match.captured(2) : QString();
}

// Code pages of one byte per character whose first 128 codes are ASCII: the markup reads the same in any of
// them, and a value is its bytes.
bool isSingleByteCodePage(const QString& name) {
    static const QRegularExpression pages(
        QStringLiteral("^(windows-125[0-8]|cp-?125[0-8]|iso[-_]?8859[-_][0-9]{1,2}(:1987)?|latin-?[0-9]{1,2}|l[0-9]|"
                       "cp819|ibm819|us-ascii|ascii)$"),
        QRegularExpression::CaseInsensitiveOption);
    return pages.match(name).hasMatch();
}

bool startsWithByteOrderMark(const QByteArray& head) {
    return head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFE\xFF") || head.startsWith("\xFF\xFE") ||
           head.startsWith(QByteArray("\x00\x00\xFE\xFF", 4));
}

bool isValidUtf8(QFile& file) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    while (!file.atEnd()) {
        const QString ignored = utf8(file.read(kReadChunk));
        if (utf8.hasError())
            return false;
    }
    return true;
}

// Whether the file is read byte by byte as 8-bit codes. The ERP's configuration tool stores every value as
// its scrambled bytes: in a file that declares a single-byte code page, or declares no encoding and is not
// UTF-8 (the client dataset's default form), those bytes are the value, whatever characters the code page
// would map them to (windows-1252 turns 0x80-0x9F into letters and signs far above 255). Everything else
// is left to the declaration and the byte order mark, as XML reads it.
bool readsAsEightBit(QFile& file) {
    const QByteArray head = file.peek(4096);
    if (startsWithByteOrderMark(head))
        return false;
    const QString declared = declaredEncoding(head);
    const bool eightBit = declared.isEmpty() ? !isValidUtf8(file) : isSingleByteCodePage(declared);
    file.seek(0);
    return eightBit;
}

} // namespace

KorvaConfig::Status KorvaConfig::load(const QString& path, QString* detail) {
    close();
    auto fail = [detail](const QString& why) {
        if (detail)
            *detail = why;
        return Status::Unreadable;
    };

    if (!QFileInfo(path).isFile()) {
        if (detail)
            *detail = QStringLiteral("arquivo inexistente: %1").arg(path);
        return Status::NotFound;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("sem permissão de leitura: %1").arg(file.errorString()));

    // The file is given to the parser a piece at a time. Text handed over as characters keeps the parser
    // from decoding it again after the declaration. A parser that runs out of data in the middle of a
    // token starts that token again: each piece is as large as all the pieces before it, so that a huge
    // value costs a few passes, not one per piece.
    const bool eightBit = readsAsEightBit(file);
    QXmlStreamReader xml;
    auto feed = [&] {
        const QByteArray chunk = file.read(qMax(kReadChunk, file.pos()));
        if (eightBit)
            xml.addData(QString::fromLatin1(chunk));
        else
            xml.addData(chunk);
        return !chunk.isEmpty();
    };
    bool moreData = feed();

    QList<int> fields;
    QMap<int, QString> row;
    bool sawRoot = false, sawRow = false;
    int depth = 0;
    bool rootClosed = false;
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid) {
            if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && moreData && (moreData = feed()))
                continue;
            break;
        }
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::EndElement && --depth == 0)
            rootClosed = true;
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QStringView name = xml.name();
        if (!sawRoot) {
            if (name != u"DATAPACKET")
                return fail(QStringLiteral("o elemento raiz não é DATAPACKET"));
            sawRoot = true;
        } else if (name == u"FIELD") {
            if (const int n = columnNumber(xml.attributes().value(QStringLiteral("attrname"))))
                fields.append(n);
        } else if (name == u"ROW" && !sawRow) {
            sawRow = true;
            const QXmlStreamAttributes attrs = xml.attributes();
            for (const QXmlStreamAttribute& attr : attrs) {
                if (const int n = columnNumber(attr.name()))
                    row.insert(n, attr.value().toString());
            }
        }
    }
    // Handed over in pieces, the parser cannot tell the end of the file from a pause: after a closed root
    // the end of the data is the end of the document.
    const bool complete = rootClosed && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    // An empty or blank file ends before its first element; say so rather than quote the parser.
    if (!sawRoot && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return fail(QStringLiteral("arquivo vazio"));
    if (xml.hasError() && !complete)
        return fail(QStringLiteral("XML inválido (linha %1): %2").arg(xml.lineNumber()).arg(xml.errorString()));
    if (!sawRoot)
        return fail(QStringLiteral("arquivo vazio"));
    for (int n = 1; n <= kColumnCount; ++n) {
        if (isRequired(n) && !fields.contains(n))
            return fail(QStringLiteral("coluna %1 ausente").arg(columnName(n)));
    }

    // A value only counts for a column the packet declares.
    for (auto it = row.begin(); it != row.end();) {
        if (fields.contains(it.key()))
            ++it;
        else
            it = row.erase(it);
    }
    for (int n : fields)
        if (!row.contains(n))
            row.insert(n, QString());
    m_row = row;
    m_open = true;
    SecretFile::warnIfOpenToOthers(path);
    return Status::Ok;
}

void KorvaConfig::close() {
    m_open = false;
    m_row.clear();
}

bool KorvaConfig::hasColumn(int n) const {
    return m_row.contains(n);
}

// An absent column gives an empty text as well; hasColumn() tells it from a blank one.
QString KorvaConfig::raw(int n) const {
    return m_row.value(n);
}

QString KorvaConfig::decoded(int n) const {
    return Scrambling::Decrypt1(m_row.value(n));
}

// The characters XML 1.0 allows within one UTF-16 unit. Scrambling can turn ordinary text into
// control characters, which a parser would reject on reading.
static bool storableInXml(QChar ch) {
    const ushort c = ch.unicode();
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
}

// On failure *error is filled without a null check, so the caller must pass a valid pointer.
// Omitting any column but 59 produces a file that load() refuses.
bool KorvaConfig::write(const QString& path, const QMap<int, QString>& plainValues, QString* error,
                        const QList<int>& omit) {
    QMap<int, QString> scrambled;
    for (auto it = plainValues.cbegin(); it != plainValues.cend(); ++it) {
        const int n = it.key();
        if (n < 1 || n > kColumnCount) {
            *error = QStringLiteral("coluna inexistente: %1").arg(n);
            return false;
        }
        if (it.value().size() > kColumnWidth) {
            *error = QStringLiteral("valor longo demais para %1 (máximo %2 caracteres)")
                         .arg(columnName(n))
                         .arg(kColumnWidth);
            return false;
        }
        for (const QChar ch : it.value()) {
            if (ch.unicode() > 0xFF) {
                *error = QStringLiteral("%1 contém caractere fora do Latin-1").arg(columnName(n));
                return false;
            }
        }
        const QString value = Scrambling::Encrypt1(it.value());
        // The check has to look at the scrambled text, since that is what goes into the file.
        for (const QChar ch : value) {
            if (!storableInXml(ch)) {
                *error = QStringLiteral("%1 contém caractere que não pode ser gravado embaralhado").arg(columnName(n));
                return false;
            }
        }
        scrambled.insert(n, value);
    }

    // QSaveFile writes to a temporary file and renames it on commit(), so a failure before that
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("não foi possível gravar %1: %2").arg(path, file.errorString());
        return false;
    }
    // The passwords are only scrambled: the new file is its owner's alone before anything is written to
    // it, also when it replaces a file that others could read.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("não foi possível restringir as permissões de %1: %2").arg(path, file.errorString());
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("DATAPACKET"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("METADATA"));
    xml.writeStartElement(QStringLiteral("FIELDS"));
    for (int n = 1; n <= kColumnCount; ++n) {
        if (omit.contains(n))
            continue;
        xml.writeEmptyElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("attrname"), columnName(n));
        xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("string"));
        xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(kColumnWidth));
    }
    xml.writeEndElement(); // FIELDS
    xml.writeEmptyElement(QStringLiteral("PARAMS"));
    xml.writeEndElement(); // METADATA
    xml.writeStartElement(QStringLiteral("ROWDATA"));
    xml.writeEmptyElement(QStringLiteral("ROW"));
    // Only the values given become attributes; the other declared columns read back as empty.
    for (auto it = scrambled.cbegin(); it != scrambled.cend(); ++it) {
        if (!omit.contains(it.key()))
            xml.writeAttribute(columnName(it.key()), it.value());
    }
    xml.writeEndElement(); // ROWDATA
    xml.writeEndElement(); // DATAPACKET
    xml.writeEndDocument();
    // Write errors during the XML output also surface here, as commit() fails after any of them.
    if (!file.commit()) {
        *error = QStringLiteral("não foi possível gravar %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

namespace KorvaConvert {

// The whole text must be a number: " 12 " gives 12, while "12a", an empty text or a value beyond
// int gives def.
int StrToIntDef(const QString& text, int def) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : def;
}

double StrToFloatDef(const QString& text, double def, const QLocale& locale) {
    QLocale strict = locale;
    // Without this option a Brazilian locale would read "1.234,5" as 1234.5; with it that text
    // gives def, and "1234,5" still gives 1234.5.
    strict.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = strict.toDouble(text.trimmed(), &ok);
    return ok ? value : def;
}

} // namespace KorvaConvert
