#pragma once

#include <QString>
#include <QVariant>

#include <string>

// JSON text that is pure ASCII: every character outside ASCII, and the HTML-significant
// '<', '>' and '&', written as \uXXXX escapes. Such text can be spliced into a page or a
// script as a literal without any character changing what the code around it means.
namespace vexa {

// Appends the quoted, escaped JSON string literal of s.
void appendJsonAsciiString(std::string &out, const QString &s);
// Appends a record value as JSON: null/invalid, booleans, numbers (non-finite as null),
// text, lists and maps (keys in map order); anything else as its text.
void appendJsonAsciiValue(std::string &out, const QVariant &v);
// Appends a number in its shortest round-trip decimal form; NaN and infinities as null.
void appendJsonNumber(std::string &out, double d);

// The JSON string literal of s, quotes included.
QString jsonAsciiString(const QString &s);
// A value as ASCII JSON text.
QString jsonAsciiValue(const QVariant &v);

} // namespace vexa
