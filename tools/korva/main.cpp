// korva: writes settings into a KORVA.XML, keeping the ones it is not given, or shows one decoded with its
// passwords masked.
//
//   korva write [--allow-empty-password] [--replace] FILE name=value ...
//                                        (a value "-" is read from standard input, for passwords)
//   korva show FILE
//   korva settings

#include "KorvaSettings.h"
#include "config/KorvaConfig.h"

#include <QCoreApplication>
#include <QMap>
#include <QTextStream>

#include <csignal>
#include <cstdio>

#include <termios.h>
#include <unistd.h>

namespace {

// The stream is built on first use and then shared, so all standard output passes through one
// buffer in order. Callers flush it themselves before returning.
QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

const char* const kUsage = "uso: korva write [--allow-empty-password] [--replace] ARQUIVO nome=valor ...\n"
                           "     korva show ARQUIVO\n"
                           "     korva settings\n"
                           "     korva --help\n";

// Exit codes follow one scheme: 2 for a malformed command line, 1 for an operation that failed
// (see fail), 0 for success. Help that was asked for goes to standard output with 0 instead.
int usage() {
    err() << kUsage;
    err().flush();
    return 2;
}

int help() {
    out() << kUsage
          << "\n"
             "write     grava as configurações dadas no ARQUIVO, embaralhadas. As demais configurações de um\n"
             "          arquivo existente são mantidas. Um valor \"-\" é lido da entrada padrão, uma linha por\n"
             "          valor; num terminal é pedido com um aviso e, para senhas, sem eco e com confirmação.\n"
             "          Uma senha vazia é recusada.\n"
             "  --allow-empty-password   aceita senhas vazias\n"
             "  --replace                substitui um ARQUIVO existente que não pode ser lido (sem esta opção\n"
             "                           ele é mantido e nada é gravado)\n"
             "show      mostra as configurações do ARQUIVO decodificadas, com as senhas mascaradas\n"
             "settings  lista os nomes das configurações, suas colunas e o que guardam\n";
    out().flush();
    return 0;
}

int fail(const QString& message) {
    err() << "korva: " << message << '\n';
    err().flush();
    return 1;
}

int listSettings() {
    for (const KorvaSetting& s : korvaSettings())
        out() << QStringLiteral("%1  %2  %3\n").arg(s.name, -20).arg(KorvaConfig::columnName(s.column), s.description);
    out().flush();
    return 0;
}

// The terminal's mode while a password is typed without echo, to be put back also when a signal ends the
// program halfway.
termios g_savedTerminal;
// Set while the saved mode still has to be put back. The signal handler reads and clears it too,
// hence volatile sig_atomic_t.
volatile sig_atomic_t g_echoOff = 0;

// Does nothing unless echo is off, so it can be called after every terminal read and from the
// handler, whether or not a password was being typed.
void restoreTerminal() {
    if (g_echoOff) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
        g_echoOff = 0;
    }
}

void restoreTerminalAndDie(int sig) {
    restoreTerminal();
    // With the default action back in place, raising the signal again ends the program by that
    // signal, so the parent process sees the real cause rather than an ordinary exit code.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// One line of standard input; on a terminal after a prompt, and without echo when hidden.
QString readLine(QTextStream& in, const QString& prompt, bool hidden) {
    // Piped input gets no prompt and no terminal changes. At end of input the line comes back
    // null, which counts as empty in the password check of write().
    if (!::isatty(STDIN_FILENO))
        return in.readLine();
    if (hidden && ::tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0) {
        termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the newline with ECHO off, so pressing Enter moves the cursor down
        // and the next prompt starts on its own line.
        quiet.c_lflag |= ECHONL;
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP})
            std::signal(sig, restoreTerminalAndDie);
        // The flag goes up before the mode changes, and after the old mode was saved and the
        // handlers installed. A signal arriving between the two calls thus still restores the
        // terminal; set afterwards, the flag would leave a gap with echo off.
        g_echoOff = 1;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    // The prompt goes to standard error, keeping standard output for results, and needs the flush
    // because the stream buffers it while readLine waits.
    err() << prompt;
    err().flush();
    const QString line = in.readLine();
    restoreTerminal();
    return line;
}

// The value of a setting given as "-": a password typed on a terminal is typed twice.
bool readValue(QTextStream& in, const KorvaSetting& setting, QString* value) {
    // A piped password takes a single line, without confirmation; only a person typing blind is
    // asked twice.
    if (!setting.secret || !::isatty(STDIN_FILENO)) {
        *value = readLine(in, QStringLiteral("%1: ").arg(setting.name), false);
        return true;
    }
    *value = readLine(in, QStringLiteral("Senha (%1): ").arg(setting.name), true);
    if (readLine(in, QStringLiteral("Confirme a senha (%1): ").arg(setting.name), true) == *value)
        return true;
    fail(QStringLiteral("as senhas digitadas para %1 não conferem; nada foi gravado").arg(setting.name));
    return false;
}

int write(QStringList args) {
    // The options are removed wherever they stand, so they may also follow the file name. Whatever
    // remains is the path and then the assignments.
    const bool allowEmptyPassword = args.removeAll(QStringLiteral("--allow-empty-password")) > 0;
    const bool replace = args.removeAll(QStringLiteral("--replace")) > 0;
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return usage();
    const QString path = args.takeFirst();

    QList<std::pair<const KorvaSetting*, QString>> given;
    for (const QString& arg : std::as_const(args)) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // The split is at the first '=', so "a=b=c" gives the name "a" and the value "b=c". "abc"
        // (-1) and "=x" (0) are rejected, while "a=" passes with an empty value.
        if (eq <= 0) {
            err() << "argumento inválido (esperado nome=valor): " << arg << '\n';
            err().flush();
            return 2;
        }
        const QString name = arg.left(eq);
        const KorvaSetting* setting = findKorvaSetting(name);
        if (!setting) {
            err() << "configuração desconhecida: " << name << " (veja: korva settings)\n";
            err().flush();
            return 2;
        }
        given.append({setting, arg.mid(eq + 1)});
    }

    // The settings not given keep what the file holds; an existing file that cannot be read is left alone
    // unless its replacement is asked for, before anything is typed.
    QMap<int, QString> values;
    // Columns the existing file lacks. After a successful load each column from 1 to kColumnCount
    // is either in values or here, never in both, and the loop over the given settings keeps it
    // so.
    QList<int> omit;
    KorvaConfig existing;
    QString detail;
    switch (existing.load(path, &detail)) {
    case KorvaConfig::Status::Ok:
        for (int n = 1; n <= KorvaConfig::kColumnCount; ++n) {
            if (existing.hasColumn(n))
                values.insert(n, existing.decoded(n));
            else
                omit.append(n);
        }
        break;
    case KorvaConfig::Status::Unreadable:
        if (!replace)
            return fail(QStringLiteral("%1 existe e não pode ser lido (%2); nada foi gravado. Para substituí-lo "
                                       "por um arquivo novo, use --replace.")
                            .arg(path, detail));
        break;
    case KorvaConfig::Status::NotFound:
        break;
    }

    // One stream serves all the "-" values because it reads ahead: a new one per value would lose
    // piped lines already buffered. Lines are matched to the "-" values in command-line order.
    QTextStream in(stdin);
    // Bound by reference so that readValue replaces the "-" inside given. Every refusal in this
    // loop returns before KorvaConfig::write is called, so one bad value keeps the others from
    // being written as well.
    for (auto& [setting, value] : given) {
        if (value == QLatin1String("-") && !readValue(in, *setting, &value))
            return 1;
        // Only passwords given on this command line are checked; an empty one already held by the
        // file is carried over without the option.
        if (setting->secret && value.isEmpty() && !allowEmptyPassword)
            return fail(QStringLiteral("senha vazia para %1 recusada; nada foi gravado. Para gravar uma senha "
                                       "vazia, use --allow-empty-password.")
                            .arg(setting->name));
        // Inserting replaces the value loaded from the file, and when a name is given twice the
        // last one wins.
        values.insert(setting->column, value);
        omit.removeAll(setting->column);
    }
    QString error;
    if (!KorvaConfig::write(path, values, &error, omit))
        return fail(error);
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
        // Settings whose column is absent are skipped, which tells them apart from those present
        // but empty, printed with nothing after the "=".
        if (!cfg.hasColumn(s.column))
            continue;
        const QString value = cfg.decoded(s.column);
        // The three-argument arg() substitutes in a single pass, so a value containing "%1" is
        // printed as it is. The mask is always eight asterisks and does not reveal the password's
        // length; an empty password is shown as empty.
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
    // Drops the program name, leaving the command first and its own arguments after it.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help"))
        return help();
    if (command == QLatin1String("write"))
        return write(args);
    if (command == QLatin1String("show"))
        return show(args);
    if (command == QLatin1String("settings"))
        return listSettings();
    return usage();
}
