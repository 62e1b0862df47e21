#pragma once

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QSettings;
class QWidget;

namespace vexa {

class Dialogs;

// The personal map token dialog: asks until the input is a valid public token or empty,
// stores it (empty removes the key) and reports store errors. The token is written nowhere
// but the settings store.
class MapTokenDialog
{
public:
    static constexpr const char *TOKEN_KEY = "mapbox/token";

    // settingsFile: an INI file instead of the user's settings store (tests).
    MapTokenDialog(Dialogs &dialogs, QWidget *parent, QString settingsFile = {});

    // The settings store the token lives in.
    static std::unique_ptr<QSettings> openSettings(const QString &settingsFile);
    // The stored token, normalised; empty when absent or not of the public form.
    static QString storedToken(const QString &settingsFile);

    // The dialog; the stored, normalised token, or nullopt when cancelled or not saved.
    std::optional<QString> _richiedi_token_mapbox();
    // The saved box after a successful dialog; returns the dialog's result.
    std::optional<QString> configura_token_mapbox();

private:
    Dialogs &m_dialogs;
    QPointer<QWidget> m_parent;
    QString m_settingsFile;
};

} // namespace vexa
