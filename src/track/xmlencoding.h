#pragma once

#include <expat.h>

namespace vexa {

// Expat's handler for encodings it does not know itself (it knows UTF-8, UTF-16, ISO-8859-1
// and US-ASCII). Supplies a byte table for windows-1252 and for any other single-byte
// encoding Qt can decode; anything else is refused, and the parse fails.
int XMLCALL xmlUnknownEncoding(void *data, const XML_Char *name, XML_Encoding *info);

} // namespace vexa
