// korva: writes a KORVA.XML from named settings, or shows one decoded with its passwords masked.
//
//   korva write FILE name=value ...      (a value "-" is read from standard input, for passwords)
//   korva show FILE
//   korva settings

#include "KorvaSettings.h"
#include "config/KorvaConfig.h"

#include <QCoreApplication>
#include <QMap>
#include <QTextStream>

#include <cstdio>

namespace {

// One buffered stream per output for the whole run. Text stays in the buffer until a flush, so the
// commands flush before they return; this keeps messages in order when both outputs go to the same
// terminal.
QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// Exit code 2 stands for a wrong command line; 1 is kept for a file that cannot be read or
// written.
int usage() {
    err() << "uso: korva write ARQUIVO nome=valor ...   (valor \"-\": lido da entrada padrão)\n"
             "     korva show ARQUIVO\n"
             "     korva settings\n";
    err().flush();
    return 2;
}

int listSettings() {
    for (const KorvaSetting& s : korvaSettings())
        out() << QStringLiteral("%1  %2  %3\n").arg(s.name, -20).arg(KorvaConfig::columnName(s.column), s.description);
    out().flush();
    return 0;
}

int write(const QStringList& args) {
    if (args.isEmpty())
        return usage();
    const QString path = args.first();
    // Keyed by column, so when a setting is given twice the later value replaces the earlier one.
    // The file is written only after the loop, hence a bad argument leaves it untouched.
    QMap<int, QString> values;
    // Shared by the whole loop because the stream reads ahead: a new one per "-" could lose lines
    // already buffered. Values are taken one line each, in argument order.
    QTextStream in(stdin);
    for (int i = 1; i < args.size(); ++i) {
        const qsizetype eq = args.at(i).indexOf(QLatin1Char('='));
        // Rejects a missing '=' (-1) and an empty name (0). Only the first '=' splits, so
        // erp-database=a=b gives the value a=b.
        if (eq <= 0) {
            err() << "argumento inválido (esperado nome=valor): " << args.at(i) << '\n';
            err().flush();
            return 2;
        }
        const QString name = args.at(i).left(eq);
        QString value = args.at(i).mid(eq + 1);
        const KorvaSetting* setting = findKorvaSetting(name);
        if (!setting) {
            err() << "configuração desconhecida: " << name << " (veja: korva settings)\n";
            err().flush();
            return 2;
        }
        if (value == QLatin1String("-"))
            value = in.readLine();
        values.insert(setting->column, value);
    }
    QString error;
    if (!KorvaConfig::write(path, values, &error)) {
        err() << "korva: " << error << '\n';
        err().flush();
        return 1;
    }
    out() << path << " gravado\n";
    out().flush();
    return 0;
}

int show(const QStringList& args) {
    if (args.size() != 1)
        return usage();
    KorvaConfig cfg;
    QString detail;
    switch (cfg.load(args.first(), &detail)) {
    case KorvaConfig::Status::NotFound:
        err() << KorvaConfig::msgNaoEncontrado() << '\n';
        err().flush();
        return 1;
    case KorvaConfig::Status::Unreadable:
        err() << KorvaConfig::msgNaoAbre() << "\n(" << detail << ")\n";
        err().flush();
        return 1;
    case KorvaConfig::Status::Ok:
        break;
    }
    for (const KorvaSetting& s : korvaSettings()) {
        if (!cfg.hasColumn(s.column))
            continue;
        const QString value = cfg.decoded(s.column);
        // An empty secret prints as empty, which tells an unset password from a masked one; the
        // mask has eight asterisks whatever the length.
        out() << QStringLiteral("%1 %2 = %3\n")
                     .arg(KorvaConfig::columnName(s.column), s.name,
                          s.secret && !value.isEmpty() ? QStringLiteral("********") : value);
    }
    out().flush();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // This test must come before takeFirst, which needs a non-empty list.
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("write"))
        return write(args);
    if (command == QLatin1String("show"))
        return show(args);
    if (command == QLatin1String("settings"))
        return listSettings();
    return usage();
}
