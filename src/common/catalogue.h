#pragma once

#include <QHash>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vexa {

// The interface texts in Italian, Spanish and English, kept as data (resources/i18n) so a
// translator edits one JSON file. The lookup never fails: current language, then English,
// then the key itself.
class Catalogue
{
public:
    static Catalogue &instance();

    // "it", "es", "en", in menu order.
    static const QStringList &languages();
    static bool isLanguage(const QString &code);

    // The language at start: the stored code when given, else the system locale
    // ("it*" → it, "es*" → es, else en); a code that is not a catalogue language gives en.
    static QString chooseLanguage(const QString &stored, const QLocale &system);

    QString lang() const { return m_lang; }
    // Ignores codes that are not catalogue languages.
    void setLang(const QString &code);

    // Text of `key` in the current language with the {name} placeholders filled from params
    // (numbers in decimal, text unchanged). With no params the raw text comes back; a text
    // naming a placeholder that was not passed, or holding a stray brace, comes back raw too.
    QString t(const QString &key, const QVariantMap &params = {}) const;
    QString t(const QString &lang, const QString &key, const QVariantMap &params) const;

    // Every key of the catalogue, sorted; and whether a language has a text for a key.
    QStringList keys() const;
    bool has(const QString &lang, const QString &key) const;

    // Tab prefix ('t', 'a', 'i', 'p', 's') to the key of the tab title.
    static const QMap<QChar, QString> &tabKeys();
    // Command bar button key to the key of its tooltip.
    static const QMap<QString, QString> &tooltipKeys();
    // The twelve texts of the track section correction in `lang`, or English when that
    // language has no table (there is no per-key fallback).
    QMap<QString, QString> trackCorrectionText(const QString &lang) const;
    QMap<QString, QString> trackCorrectionText() const { return trackCorrectionText(m_lang); }

    // Fills {name} placeholders; nullopt when a placeholder has no value or a brace is stray.
    static std::optional<QString> format(const QString &text, const QVariantMap &params);

private:
    Catalogue();
    QHash<QString, QHash<QString, QString>> m_texts;                // lang → key → text
    QHash<QString, QMap<QString, QString>> m_correction;            // lang → key → text
    QString m_lang = QStringLiteral("en");
};

// Shorthand for the lookup in the current language.
inline QString t(const QString &key, const QVariantMap &params = {})
{
    return Catalogue::instance().t(key, params);
}

} // namespace vexa
