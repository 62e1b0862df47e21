#include "files/atomicfile.h"

#include <QSaveFile>

namespace vexa {

std::optional<QString> write_file_atomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Writing in place when a temporary file cannot be made would lose the old file on failure.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const QString err = file.errorString();
            file.cancelWriting();
            return err;
        }
        done += n;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

} // namespace vexa
