/*
 * Translates icon labels through a JSON table in the program's resources, parsed on first use and
 * kept until the program ends. A label is normalised into a key and looked up under its language;
 * the tooltip function hands the result on to icon_tooltip.
 */
#include "sheet/iconlabels.h"

#include "sheet/iconlibrary.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace vexa {

namespace {

using Table = QHash<QString, QHash<QString, QString>>; // lang → Italian label → label

const Table &table()
{
    static const Table t = [] {
        Table out;
        QFile f(QStringLiteral(":/vexa/i18n/icon_labels.json"));
        // Without the resource the table stays empty, and labels come back as they were given.
        if (!f.open(QIODevice::ReadOnly)) return out;
        const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        for (auto lang = root.begin(); lang != root.end(); ++lang) {
            const QJsonObject labels = lang.value().toObject();
            QHash<QString, QString> &dest = out[lang.key()];
            for (auto it = labels.begin(); it != labels.end(); ++it)
                dest.insert(it.key(), it.value().toString());
        }
        return out;
    }();
    return t;
}

} // namespace

QString icon_label_in(const QString &label, const QString &lang)
{
    const auto it = table().constFind(lang);
    if (it == table().constEnd() || label.isEmpty()) return label;
    // "Curva_DX" is looked up as "curva dx", yet on a miss the caller gets "Curva_DX" itself back.
    const QString key = QString(label).replace(QLatin1Char('_'), QLatin1Char(' ')).simplified().toLower();
    return it->value(key, label);
}

QString icon_tooltip_in(QChar prefix, int num, const QString &label, const QString &lang)
{
    return icon_tooltip(prefix, num, icon_label_in(label, lang));
}

} // namespace vexa
