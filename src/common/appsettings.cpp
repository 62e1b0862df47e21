/*
 * Reads the stored logo path and page address, falling back to shipped or build values when a
 * stored one is unusable.
 */
#include "common/appsettings.h"

#include <QDir>
#include <QSettings>

namespace vexa {

namespace {

#ifndef VEXA_OFFICIAL_PAGE_URL
#define VEXA_OFFICIAL_PAGE_URL ""
#endif

std::optional<QUrl> absoluteUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    // Text without a scheme, such as "page.html", is refused.
    if (!trimmed.isEmpty() && url.isValid() && !url.scheme().isEmpty() && !url.isRelative()) return url;
    return std::nullopt;
}

} // namespace

QString shippedLogoPath(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("logo/vexa_logo.png"));
}

QString defaultLogoPath(const QString &programDir)
{
    QSettings s(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    const QString stored = s.value(setting::DEFAULT_LOGO).toString();
    // A blank setting counts as unset; other text is returned untrimmed, with no check that the
    // file exists.
    return stored.trimmed().isEmpty() ? shippedLogoPath(programDir) : stored;
}

std::optional<QUrl> officialPageUrl()
{
    QSettings s(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    // A malformed stored address falls through to the build value.
    if (const auto stored = absoluteUrl(s.value(setting::OFFICIAL_PAGE).toString())) return stored;
    return absoluteUrl(QStringLiteral(VEXA_OFFICIAL_PAGE_URL));
}

} // namespace vexa
