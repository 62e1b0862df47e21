/*
 * Masks the page's console lines before they are logged or passed on as a signal, and decides what
 * a clicked link may do. Both outputs take the same masked text.
 */
#include "map/mapwebpage.h"

#include <QDebug>
#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

namespace vexa {

MapWebPage::MapWebPage(QObject *parent) : QWebEnginePage(parent) {}

QString MapWebPage::masked(const QString &text) const
{
    static const QRegularExpression query(QStringLiteral("(access_token=)[^&\\s\"']*"));
    QString out = text;
    out.replace(query, QStringLiteral("\\1***"));
    // The test for empty is needed because replacing an empty string would insert the stars around
    // every character.
    if (!m_secret.isEmpty()) out.replace(m_secret, QStringLiteral("***"));
    return out;
}

void MapWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                          int lineNumber, const QString &sourceID)
{
    Q_UNUSED(sourceID)
    const QString text = masked(message);
    qInfo().noquote() << "map page:" << lineNumber << text;
    Q_EMIT consoleMessage(int(level), text, lineNumber);
}

bool MapWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // A click is refused here whatever its scheme, so the map stays; only https links reach the
    // browser.
    if (type == NavigationTypeLinkClicked) {
        if (url.scheme() == QLatin1String("https")) QDesktopServices::openUrl(url);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

} // namespace vexa
