/*
 * Streams a file through expat in blocks of up to 262144 bytes. The start-element handler appends
 * coordinates to the caller's vector, handed over as the parser's user data, and half its final
 * size is the point count.
 */
#include "coordparse.h"

#include <QFile>

#include <expat.h>

#include <cstdlib>
#include <cstring>

namespace {

void XMLCALL onStart(void *data, const XML_Char *name, const XML_Char **atts)
{
    if (std::strcmp(name, "trkpt") != 0) return;
    auto *out = static_cast<std::vector<double> *>(data);
    for (const XML_Char **a = atts; *a; a += 2) {
        if (std::strcmp(a[0], "lat") == 0 || std::strcmp(a[0], "lon") == 0)
            out->push_back(std::strtod(a[1], nullptr));
    }
}

} // namespace

// Values are appended without clearing the vector, so it must be empty on entry for the count to
// be this file's.
long long parseCoordinatesOnly(const QString &path, std::vector<double> &out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, &out);
    XML_SetStartElementHandler(p, onStart);
    bool ok = true;
    for (;;) {
        void *buf = XML_GetBuffer(p, 1 << 18);
        const qint64 n = f.read(static_cast<char *>(buf), 1 << 18);
        // A read of zero bytes is still passed on, as the final block, so expat can reject a
        // document cut short.
        if (n < 0 || XML_ParseBuffer(p, static_cast<int>(n), n == 0) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        if (n == 0) break;
    }
    XML_ParserFree(p);
    return ok ? static_cast<long long>(out.size() / 2) : -1;
}
