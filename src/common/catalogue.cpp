/*
 * Loads the interface texts from a JSON resource once and answers lookups from memory. The
 * constructor fills one table of texts and one of track corrections, both by language, and
 * afterwards only the current language changes. A lookup picks the text first, by language, then
 * English, then the key, and only then has format() fill the placeholders, so a failed fill still
 * shows the unfilled text.
 */
#include "common/catalogue.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace vexa {

namespace {

// A value that is not a JSON string is stored as empty text, and its key still counts as present,
// so the English fallback is not used for it.
QHash<QString, QString> readTable(const QJsonObject &obj)
{
    QHash<QString, QString> out;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

// Whole numbers and doubles are written without regard to the locale, so a double has a decimal
// point in every language.
QString valueText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        // Shortest text that reads back as the same number: 0.1 stays "0.1".
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return v.toString();
    }
}

} // namespace

Catalogue &Catalogue::instance()
{
    // Built on the first call, which is when the resource is read; every caller shares this object
    // and its current language.
    static Catalogue c;
    return c;
}

Catalogue::Catalogue()
{
    QFile f(QStringLiteral(":/vexa/i18n/catalogue.json"));
    // When the resource can't be opened or parsed the tables stay empty, and t() then returns the
    // keys themselves.
    if (f.open(QIODevice::ReadOnly)) {
        const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        const QJsonObject texts = root.value(QStringLiteral("texts")).toObject();
        for (auto it = texts.begin(); it != texts.end(); ++it)
            m_texts.insert(it.key(), readTable(it.value().toObject()));
        const QJsonObject corr = root.value(QStringLiteral("track_correction")).toObject();
        for (auto it = corr.begin(); it != corr.end(); ++it) {
            QMap<QString, QString> table;
            const QJsonObject o = it.value().toObject();
            for (auto k = o.begin(); k != o.end(); ++k)
                table.insert(k.key(), k.value().toString());
            m_correction.insert(it.key(), table);
        }
    }
}

const QStringList &Catalogue::languages()
{
    static const QStringList langs{QStringLiteral("it"), QStringLiteral("es"), QStringLiteral("en")};
    return langs;
}

bool Catalogue::isLanguage(const QString &code)
{
    return languages().contains(code);
}

// The system locale counts only when nothing is stored: an empty code with "es_MX" gives es, while
// a stored "fr" gives en even on an Italian system.
QString Catalogue::chooseLanguage(const QString &stored, const QLocale &system)
{
    QString code = stored;
    if (code.isEmpty()) {
        const QString name = system.name().toLower();
        if (name.startsWith(QLatin1String("it")))
            code = QStringLiteral("it");
        else if (name.startsWith(QLatin1String("es")))
            code = QStringLiteral("es");
        else
            code = QStringLiteral("en");
    }
    return isLanguage(code) ? code : QStringLiteral("en");
}

void Catalogue::setLang(const QString &code)
{
    if (isLanguage(code))
        m_lang = code;
}

// One pass from left to right: "{n} of {total}" with n = 3 and total = 10 gives "3 of 10".
// Inserted values are not scanned again, so a value may itself contain braces.
std::optional<QString> Catalogue::format(const QString &text, const QVariantMap &params)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The closing brace of a placeholder is skipped together with its name, so one met here
        // has no opening brace.
        if (c == QLatin1Char('}'))
            return std::nullopt;
        if (c != QLatin1Char('{')) {
            out.append(c);
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
        if (close < 0)
            return std::nullopt;
        const QString name = text.mid(i + 1, close - i - 1);
        // The name runs to the first closing brace, so "{a{b}" yields "a{b" and is refused for the
        // inner brace.
        if (name.isEmpty() || name.contains(QLatin1Char('{')) || !params.contains(name))
            return std::nullopt;
        out.append(valueText(params.value(name)));
        // Moves to the closing brace; the loop's increment then steps past it.
        i = close;
    }
    return out;
}

QString Catalogue::t(const QString &lang, const QString &key, const QVariantMap &params) const
{
    QString text = key;
    const auto cur = m_texts.constFind(lang);
    if (cur != m_texts.constEnd() && cur->contains(key)) {
        text = cur->value(key);
    } else {
        const auto en = m_texts.constFind(QStringLiteral("en"));
        if (en != m_texts.constEnd() && en->contains(key))
            text = en->value(key);
    }
    // Without parameters format() is not called, so a text with literal braces comes back
    // unchanged.
    if (params.isEmpty())
        return text;
    return format(text, params).value_or(text);
}

QString Catalogue::t(const QString &key, const QVariantMap &params) const
{
    return t(m_lang, key, params);
}

// English is the reference: a key that exists only in another language is not listed here, though
// t() and has() still find it.
QStringList Catalogue::keys() const
{
    QStringList out = m_texts.value(QStringLiteral("en")).keys();
    out.sort();
    return out;
}

bool Catalogue::has(const QString &lang, const QString &key) const
{
    return m_texts.value(lang).contains(key);
}

const QMap<QChar, QString> &Catalogue::tabKeys()
{
    static const QMap<QChar, QString> keys{
        {QLatin1Char('t'), QStringLiteral("tab.terrain")}, {QLatin1Char('a'), QStringLiteral("tab.alerts")},
        {QLatin1Char('i'), QStringLiteral("tab.info")},    {QLatin1Char('p'), QStringLiteral("tab.poi")},
        {QLatin1Char('s'), QStringLiteral("tab.signs")},
    };
    return keys;
}

const QMap<QString, QString> &Catalogue::tooltipKeys()
{
    static const QMap<QString, QString> keys{
        {QStringLiteral("porta_sotto_push_button"), QStringLiteral("tip.flip_h")},
        {QStringLiteral("delete_push_button"), QStringLiteral("tip.delete")},
        {QStringLiteral("highway_road_type"), QStringLiteral("tip.highway")},
        {QStringLiteral("asphalt_road_type"), QStringLiteral("tip.asphalt")},
        {QStringLiteral("dirt_track_road_type"), QStringLiteral("tip.dirt")},
        {QStringLiteral("off_road_type"), QStringLiteral("tip.offroad")},
        {QStringLiteral("bivio_push_button"), QStringLiteral("tip.add_bivio")},
        {QStringLiteral("cap_push_button"), QStringLiteral("tip.insert_cap")},
        {QStringLiteral("text_push_button"), QStringLiteral("tip.insert_text")},
        {QStringLiteral("reset_arrows_push_button"), QStringLiteral("tip.reset_arrows")},
    };
    return keys;
}

// The whole table is chosen at once, so a key absent from the language's own table is absent from
// the result, even when English has it.
QMap<QString, QString> Catalogue::trackCorrectionText(const QString &lang) const
{
    const auto it = m_correction.constFind(lang);
    if (it != m_correction.constEnd())
        return *it;
    return m_correction.value(QStringLiteral("en"));
}

} // namespace vexa
