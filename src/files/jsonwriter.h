#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace vexa {

// Pretty JSON as the roadbook files are written: 2-space indentation, "key": value, LF line
// ends, UTF-8 unescaped, and reals in their shortest form that reads back to the same double
// (45.1 not 45.100000000000001; a whole real keeps ".0"; exponent form only below 1e-4 or from
// 1e16 on). Non-finite reals, which JSON cannot hold, become null.
std::string dump_json(const nlohmann::ordered_json &value);
// The same for a value nested `level` deep: inner lines indented as at that depth.
std::string dump_json(const nlohmann::ordered_json &value, int level);

// The same appended to out, for writers that emit a document piece by piece.
void append_json(std::string &out, const nlohmann::ordered_json &value, int level);

// The escaped text of a string's bytes, without the quotes: escaping goes byte by byte, so a
// long string may be written in pieces.
void append_json_string_piece(std::string &out, const char *data, std::size_t size);

// One real in that form, appended to out.
void append_real(std::string &out, double value);

} // namespace vexa
