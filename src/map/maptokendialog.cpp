/*
 * Asks for the personal map token, checks it through normalizza_token_mapbox and keeps it under
 * one key of a settings store. Reading and writing open the store through the same function, so
 * both follow the same choice between INI file and user settings. A cancelled dialog and a failed
 * save both give nullopt, while an accepted empty input gives an engaged optional holding an empty
 * string.
 */
#include "map/maptokendialog.h"

#include "common/catalogue.h"
#include "common/dialogs.h"
#include "map/maptoken.h"

#include <QSettings>

namespace vexa {

MapTokenDialog::MapTokenDialog(Dialogs &dialogs, QWidget *parent, QString settingsFile)
    : m_dialogs(dialogs), m_parent(parent), m_settingsFile(std::move(settingsFile))
{
}

std::unique_ptr<QSettings> MapTokenDialog::openSettings(const QString &settingsFile)
{
    if (!settingsFile.isEmpty()) return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("Dunel"), QStringLiteral("VexaEditor"));
}

QString MapTokenDialog::storedToken(const QString &settingsFile)
{
    const QString stored = openSettings(settingsFile)->value(QLatin1String(TOKEN_KEY)).toString();
    return token_mapbox_valido(stored) ? normalizza_token_mapbox(stored) : QString();
}

std::optional<QString> MapTokenDialog::_richiedi_token_mapbox()
{
    auto settings = openSettings(m_settingsFile);
    // The raw stored text is proposed, so even a malformed value is shown for correction.
    QString proposal = settings->value(QLatin1String(TOKEN_KEY)).toString();
    const QString title = t(QStringLiteral("mapbox.title"));
    for (;;) {
        const std::optional<QString> input =
            m_dialogs.text(m_parent, title, t(QStringLiteral("mapbox.prompt")), QLineEdit::Normal, proposal);
        if (!input) return std::nullopt;
        QString token;
        try {
            token = normalizza_token_mapbox(*input);
        } catch (const MapTokenError &) {
            m_dialogs.message(m_parent, QMessageBox::Warning, title, t(QStringLiteral("mapbox.invalid")));
            // The rejected text becomes the next proposal, so the user can mend it instead of
            // typing it again.
            proposal = *input;
            continue;
        }
        if (token.isEmpty())
            settings->remove(QLatin1String(TOKEN_KEY));
        else
            settings->setValue(QLatin1String(TOKEN_KEY), token);
        // setValue() and remove() may only change the cached copy; sync() writes it out, so the
        // status read next covers this save.
        settings->sync();
        if (settings->status() != QSettings::NoError) {
            m_dialogs.message(m_parent, QMessageBox::Critical, title, t(QStringLiteral("mapbox.save_error")));
            return std::nullopt;
        }
        return token;
    }
}

std::optional<QString> MapTokenDialog::configura_token_mapbox()
{
    std::optional<QString> token = _richiedi_token_mapbox();
    if (token)
        m_dialogs.message(m_parent, QMessageBox::Information, t(QStringLiteral("mapbox.title")),
                          t(QStringLiteral("mapbox.saved")));
    return token;
}

} // namespace vexa
