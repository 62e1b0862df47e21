#include "track/xmlencoding.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace vexa {

namespace {

// windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined map to the C1
// controls of the same value, as Windows itself decodes them.
constexpr int CP1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isCp1252(const QByteArray &name)
{
    const QByteArray n = name.toLower();
    return n == "windows-1252" || n == "cp1252" || n == "x-cp1252" || n == "cp-1252";
}

} // namespace

int XMLCALL xmlUnknownEncoding(void *, const XML_Char *name, XML_Encoding *info)
{
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    const QByteArray encoding(name);
    if (isCp1252(encoding)) {
        for (int b = 0; b < 256; ++b)
            info->map[b] = (b >= 0x80 && b < 0xA0) ? CP1252_HIGH[b - 0x80] : b;
        return XML_STATUS_OK;
    }
    // Other encodings: only single-byte ones that agree with ASCII (expat requires that).
    QStringDecoder probe(encoding.constData());
    if (!probe.isValid()) return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
        QStringDecoder dec(encoding.constData());
        const char byte = static_cast<char>(b);
        const QString s = dec.decode(QByteArrayView(&byte, 1));
        if (dec.hasError() || s.size() != 1 || s.at(0).isSurrogate()) {
            if (b < 0x80) return XML_STATUS_ERROR;
            info->map[b] = -1; // a byte this encoding does not define
            continue;
        }
        if (b < 0x80 && s.at(0).unicode() != b) return XML_STATUS_ERROR;
        info->map[b] = s.at(0).unicode();
    }
    return XML_STATUS_OK;
}

} // namespace vexa
