#pragma once

#include <QWebEnginePage>

namespace vexa {

// The web page the map runs in. Its console lines go to the program's log with any access
// token masked, and links the user clicks on the map (attributions) open in the browser
// instead of replacing the map.
class MapWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit MapWebPage(QObject *parent = nullptr);

    // Masks the token value and any access_token query value in a text.
    void setSecret(const QString &token) { m_secret = token; }
    QString masked(const QString &text) const;

Q_SIGNALS:
    // Every console line of the page, already masked.
    void consoleMessage(int level, const QString &message, int line);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    QString m_secret;
};

} // namespace vexa
