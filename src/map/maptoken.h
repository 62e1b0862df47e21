#pragma once

#include <QString>

#include <stdexcept>

// The map access token: its normal form, the token in effect, and its place in the page.
namespace vexa {

// The page holds this exactly once where a script string literal belongs.
inline constexpr char MAPBOX_TOKEN_PLACEHOLDER[] = "__VEXA_MAPBOX_TOKEN_JSON__";

class MapTokenError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Trims blanks, strips quotes (single and double, any mix) from both ends, trims again.
// The empty result is valid; anything else must be a public token ("pk." then
// [A-Za-z0-9_-]+ "." [A-Za-z0-9_-]+), else MapTokenError
// "Invalid public Mapbox token format".
QString normalizza_token_mapbox(const QString &token);

// True when token normalises without error.
bool token_mapbox_valido(const QString &token);

// The normalised personal token when valid and not empty, else the default token (a build
// setting, empty unless configured).
QString token_mapbox_effettivo(const QString &personale);
QString default_mapbox_token();

// html with the placeholder replaced by the token's JSON string literal (non-ASCII escaped).
// Throws MapTokenError "mappa.html: Mapbox token placeholder missing or duplicated" unless
// the placeholder occurs exactly once.
QString prepara_html_mapbox(const QString &html, const QString &token);

} // namespace vexa
