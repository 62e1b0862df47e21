#include "common/appsettings.h"

#include <QDir>
#include <QSettings>

namespace vexa {

namespace {
const QString BUILTIN_OFFICIAL_PAGE = QStringLiteral("https://vexa-editor.example/");
}

QString shippedLogoPath(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("logo/vexa_logo.png"));
}

QString defaultLogoPath(const QString &programDir)
{
    QSettings s(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    const QString stored = s.value(setting::DEFAULT_LOGO).toString();
    return stored.trimmed().isEmpty() ? shippedLogoPath(programDir) : stored;
}

QUrl officialPageUrl()
{
    QSettings s(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    const QString stored = s.value(setting::OFFICIAL_PAGE).toString().trimmed();
    const QUrl url(stored, QUrl::StrictMode);
    if (!stored.isEmpty() && url.isValid() && !url.scheme().isEmpty()) return url;
    return QUrl(BUILTIN_OFFICIAL_PAGE);
}

} // namespace vexa
