#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Conventions shared by every vexa-cli command:
//  - a failure prints the title of the box the editor would show on the first line of
//    stderr, its text on the following lines, and exits 1;
//  - a usage error prints one line naming the problem and a pointer to --help, and exits 2;
//  - --lang it|es|en (default en) picks the catalogue language.
namespace vexa::cli {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILURE_REPORTED = 1;
constexpr int EXIT_USAGE = 2;

// Prints the box (title, then text) to stderr and returns EXIT_FAILURE_REPORTED.
int reportFailure(const QString &title, const QString &text);
// Prints "vexa-cli <command>: <message>" and the --help hint to stderr; returns EXIT_USAGE.
int usageError(const QString &command, const QString &message);

void printOut(const QByteArray &bytes);

// The arguments of one command: flags without a value, options with one, positionals.
struct ParsedArgs
{
    QStringList positionals;
    QStringList flags;               // flags seen, e.g. "--thin"
    QHash<QString, QString> options; // option → value, e.g. "-o" → "out.gpx"

    bool has(const QString &flag) const { return flags.contains(flag); }
    QString value(const QString &option, const QString &fallback = {}) const
    {
        return options.value(option, fallback);
    }
};

// Parses `args` against the flags and valued options a command accepts; "--lang" is always
// accepted. On error returns nullopt with the message in `error`.
std::optional<ParsedArgs> parseArgs(const QStringList &args, const QStringList &flags,
                                    const QStringList &valued, QString &error);

// Applies --lang; false (with `error` set) for a code the catalogue does not speak.
bool applyLanguage(const ParsedArgs &parsed, QString &error);

// The start of the commands that take one roadbook JSON file and no other argument: parsed,
// one positional, --lang applied. Otherwise nullopt, the usage error printed and its exit code
// in `exitCode`.
std::optional<ParsedArgs> parseOneRoadbook(const QString &command, const QStringList &args, int &exitCode);

} // namespace vexa::cli
