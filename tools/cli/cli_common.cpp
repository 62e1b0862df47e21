/*
 * Holds the argument parsing, language choice and output channels that the commands share. A
 * command's argument list becomes a ParsedArgs, which is checked before applyLanguage switches the
 * one shared catalogue. Failures go through reportFailure or usageError, which write to stderr and
 * hand back the exit code for the caller to return. Results go through printOut to stdout, so the
 * two streams stay apart.
 */
#include "cli_common.h"

#include "common/catalogue.h"

#include <cstdio>

namespace vexa::cli {

namespace {

void writeErr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

} // namespace

int reportFailure(const QString &title, const QString &text)
{
    writeErr(title + QLatin1Char('\n'));
    if (!text.isEmpty()) writeErr(text + QLatin1Char('\n'));
    return EXIT_FAILURE_REPORTED;
}

int usageError(const QString &command, const QString &message)
{
    const QString who =
        command.isEmpty() ? QStringLiteral("vexa-cli") : QStringLiteral("vexa-cli ") + command;
    writeErr(who + QStringLiteral(": ") + message + QLatin1Char('\n'));
    writeErr(QStringLiteral("Try 'vexa-cli --help'.\n"));
    return EXIT_USAGE;
}

void printOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// The order of the tests matters: known flags and options are matched before the dash test, so
// whatever still starts with a dash there is unknown. A lone "-" has size 1 and counts as a
// positional.
std::optional<ParsedArgs> parseArgs(const QStringList &args, const QStringList &flags,
                                    const QStringList &valued, QString &error)
{
    ParsedArgs out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--")) {
            out.positionals += args.mid(i + 1);
            break;
        }
        if (flags.contains(a)) {
            out.flags.append(a);
            continue;
        }
        if (valued.contains(a) || a == QLatin1String("--lang")) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("option %1 needs a value").arg(a);
                return std::nullopt;
            }
            // The value is taken as it stands, even with a leading dash: "-o --thin" stores
            // "--thin" under "-o". When an option is repeated, insert replaces the earlier value,
            // so the last one wins.
            out.options.insert(a, args[++i]);
            continue;
        }
        if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            error = QStringLiteral("unknown option %1").arg(a);
            return std::nullopt;
        }
        out.positionals.append(a);
    }
    return out;
}

bool applyLanguage(const ParsedArgs &parsed, QString &error)
{
    const QString lang = parsed.value(QStringLiteral("--lang"), QStringLiteral("en"));
    if (!Catalogue::isLanguage(lang)) {
        error = QStringLiteral("unknown language %1 (it, es or en)").arg(lang);
        return false;
    }
    Catalogue::instance().setLang(lang);
    return true;
}

// exitCode is written only on failure, so callers read it only when the result is nullopt.
std::optional<ParsedArgs> parseOneRoadbook(const QString &command, const QStringList &args, int &exitCode)
{
    QString error;
    auto parsed = parseArgs(args, {}, {}, error);
    if (!parsed) {
        exitCode = usageError(command, error);
        return std::nullopt;
    }
    if (parsed->positionals.size() != 1) {
        exitCode = usageError(command, QStringLiteral("expects one roadbook JSON file"));
        return std::nullopt;
    }
    if (!applyLanguage(*parsed, error)) {
        exitCode = usageError(command, error);
        return std::nullopt;
    }
    return parsed;
}

} // namespace vexa::cli
