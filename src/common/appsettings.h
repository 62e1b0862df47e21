#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vexa {

// The per-user settings store: organisation "Dunel", application "VexaEditor". Open it with
// QSettings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION) so the store does not depend on the
// application object's names.
inline const QString SETTINGS_ORGANIZATION = QStringLiteral("Dunel");
inline const QString SETTINGS_APPLICATION = QStringLiteral("VexaEditor");

namespace setting {
inline const QString LANG = QStringLiteral("lang");
inline const QString MAPBOX_TOKEN = QStringLiteral("mapbox/token");
// Path of the logo shown when no roadbook chose one; default: the shipped logo.
inline const QString DEFAULT_LOGO = QStringLiteral("logo/default_path");
// Address opened by the update check; without it (and without a build setting) the check
// shows the installed version alone.
inline const QString OFFICIAL_PAGE = QStringLiteral("updates/page_url");
} // namespace setting

// The shipped logo inside the program folder.
QString shippedLogoPath(const QString &programDir);
// The default logo path: the stored setting, else the shipped logo.
QString defaultLogoPath(const QString &programDir);
// The official page of the program: the stored setting, else the build setting
// VEXA_OFFICIAL_PAGE_URL; nullopt when neither holds an absolute address.
std::optional<QUrl> officialPageUrl();

} // namespace vexa
