// gen_track: writes a realistic synthetic GPX track for benchmarks and manual checks.
#include "common/atomicfile.h"
#include "trackgenerator.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

// Exits with 0 once the track is written, 1 when the file cannot be written and 2 for bad
// arguments.
int main(int argc, char **argv)
{
    vexa::ignore_file_size_signal(); // a file-size limit is a write error
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    vexa::gen::TrackSpec spec;
    QString out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option given last has no value, so it matches none of the option branches; its
        // leading dash also rules it out as the output path, and it ends in the usage message.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--points") && hasValue)
            spec.points = args[++i].toInt();
        else if (a == QLatin1String("--waypoints") && hasValue)
            spec.waypoints = args[++i].toInt();
        else if (a == QLatin1String("--seed") && hasValue)
            spec.seed = args[++i].toUInt();
        else if (out.isEmpty() && !a.startsWith(QLatin1Char('-')))
            out = a;
        else
            out.clear(), i = args.size();
    }
    // Also catches text given for --points, since toInt returns 0 for it. An empty path means none
    // was given or the loop stopped on an argument it could not place.
    if (out.isEmpty() || spec.points < 2 || spec.waypoints < 0) {
        std::fputs("usage: gen_track OUT.gpx [--points N] [--waypoints W] [--seed S]\n", stderr);
        return 2;
    }
    if (!vexa::gen::writeGpx(vexa::gen::generate(spec), out)) {
        std::fprintf(stderr, "gen_track: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
