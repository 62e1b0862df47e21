// Recorder pack import on arbitrary bytes written as the pack file: it ends with a track or
// with its one failure box, never a crash, and a failed import carries no track.
#include "fuzzsupport.h"

#include "recorder/recorderpack.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    vexa_fuzz_init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pack.zip"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    f.close();
    const vexa::RecorderImportResult r = vexa::import_recorder_pack(path);
    if (!r.ok && (!r.track.empty() || r.failure.text.isEmpty())) __builtin_trap();
    return 0;
}
