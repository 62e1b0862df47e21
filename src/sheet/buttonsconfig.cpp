/*
 * Decides which picture buttons the command bar shows, in what order and with which pictures and
 * tooltips. JSON from memory or from a file goes through fromDocument() into a ButtonsConfig, a
 * list in file order, and bar_layout() turns that list into finished button specs. Gaps are filled
 * late: reading just drops unusable values, and spec() puts defaults in their place. A document
 * that cannot be used becomes an empty list, which bar_layout() answers with the standard buttons.
 */
#include "sheet/buttonsconfig.h"

#include "common/jsonbounded.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vexa {

namespace {

using Json = nlohmann::ordered_json;

// Sort value of an entry without an `order`. Such entries come after those numbered below 1000000,
// and an entry numbered 2000000 would still follow them.
constexpr double kNoOrder = 1000000.0;
const QString kBarra = QStringLiteral("barra");

QString text(const Json &v)
{
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

// The members the bar reads; an entry that is not an object counts as one with every default.
QVariantMap readEntry(const Json &e)
{
    // Wrong types are dropped one by one, so a bad tooltip does not cost the entry its pictures.
    // An empty map is still a valid entry: it sits on the bar with default pictures and tooltip.
    QVariantMap m;
    if (!e.is_object()) return m;
    for (const char *name : {"position", "off", "on", "tooltip"}) {
        const auto it = e.find(name);
        if (it != e.end() && it->is_string()) m.insert(QString::fromLatin1(name), text(*it));
    }
    // An `order` of 3 or 2.5 is kept, while "3" in quotes is ignored.
    const auto order = e.find("order");
    // Values that are not numbers cannot be compared with the others: they count as absent.
    if (order != e.end() && order->is_number()) m.insert(QStringLiteral("order"), order->get<double>());
    return m;
}

QString memberText(const QVariantMap &m, const char *name)
{
    return m.value(QString::fromLatin1(name)).toString();
}

// An empty string counts the same as an absent member. Without an `off` of its own,
// "cap_push_button" gets "Icons/BOTTONI/cap_push_button_off.png" under the program's folder.
BarButtonSpec spec(const QString &key, const QVariantMap &m, const QString &programDir)
{
    const auto picture = [&](const char *member, const char *suffix) {
        QString path = memberText(m, member);
        if (path.isEmpty()) path = QStringLiteral("Icons/BOTTONI/") + key + QLatin1String(suffix);
        return resolve_program_path(programDir, path);
    };
    QString tip = memberText(m, "tooltip");
    if (tip.isEmpty()) tip = fallback_tooltip(key);
    return {key, picture("off", "_off.png"), picture("on", "_on.png"), tip};
}

} // namespace

namespace {

// Read with the bounds of every JSON reader (nesting, size), so a damaged file is "no file".
ButtonsConfig fromDocument(const BoundedJson &read)
{
    ButtonsConfig config;
    // A parse error and a top-level value that is not an object end the same way, with an empty
    // list, so callers cannot tell them from an empty file.
    if (read.error || !read.value.is_object()) return config;
    for (auto it = read.value.begin(); it != read.value.end(); ++it)
        config.append({QString::fromStdString(it.key()), readEntry(it.value())});
    return config;
}

} // namespace

ButtonsConfig parse_buttons_config(const QByteArray &json)
{
    // The parser takes a begin and an end pointer, so the bytes need no terminating zero.
    return fromDocument(parse_json_bounded(json.constData(), json.constData() + json.size()));
}

ButtonsConfig load_buttons_config(const QString &path)
{
    return fromDocument(read_json_file_bounded(path));
}

// This order is what the user sees when the configuration gives none. Adding a key here also needs
// a branch in CommandBar::_on_toolbar_click(), or the button will only show its key in the status
// line.
const QStringList &standard_button_keys()
{
    static const QStringList keys{
        QStringLiteral("porta_sotto_push_button"), QStringLiteral("delete_push_button"),
        QStringLiteral("highway_road_type"),       QStringLiteral("asphalt_road_type"),
        QStringLiteral("dirt_track_road_type"),    QStringLiteral("off_road_type"),
        QStringLiteral("bivio_push_button"),       QStringLiteral("cap_push_button"),
        QStringLiteral("text_push_button"),        QStringLiteral("reset_arrows_push_button"),
    };
    return keys;
}

QString fallback_tooltip(const QString &key)
{
    static const QMap<QString, QString> tips{
        {QStringLiteral("porta_sotto_push_button"), QStringLiteral("Flip H")},
        {QStringLiteral("delete_push_button"), QStringLiteral("Elimina selezionato")},
        {QStringLiteral("highway_road_type"), QStringLiteral("Autostrada")},
        {QStringLiteral("asphalt_road_type"), QStringLiteral("Asfalto")},
        {QStringLiteral("dirt_track_road_type"), QStringLiteral("Pista")},
        {QStringLiteral("off_road_type"), QStringLiteral("Fuoripista")},
        {QStringLiteral("bivio_push_button"), QStringLiteral("Aggiungi bivio")},
        {QStringLiteral("cap_push_button"), QStringLiteral("Inserisci CAP")},
        {QStringLiteral("text_push_button"), QStringLiteral("Inserisci testo")},
        {QStringLiteral("reset_arrows_push_button"), QStringLiteral("Frecce come la traccia")},
    };
    const auto it = tips.constFind(key);
    if (it != tips.constEnd()) return *it;
    // The replacement works in place, hence the copy. "my_new_button" becomes "my new button".
    QString blanks = key;
    return blanks.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString resolve_program_path(const QString &programDir, const QString &path)
{
    if (QFileInfo(path).isAbsolute()) return path;
    return QDir(programDir).filePath(path);
}

QList<BarButtonSpec> bar_layout(const ButtonsConfig &config, const QString &programDir)
{
    QList<BarButtonSpec> bar;
    if (config.isEmpty()) {
        for (const QString &key : standard_button_keys())
            bar.append(spec(key, {}, programDir));
        return bar;
    }
    // The pointers refer to entries of `config`, which stays unchanged during the call, so sorting
    // moves pointers and not whole entries.
    QList<const ButtonEntry *> placed;
    bool ordered = false;
    for (const ButtonEntry &e : config) {
        // A missing `position` counts as "barra". An empty string does not, and keeps the entry
        // out of `placed`.
        const QString position = e.fields.value(QStringLiteral("position"), kBarra).toString();
        if (position != kBarra) continue;
        placed.append(&e);
        // One numbered entry is enough to switch the whole bar to sorting, but an `order` on an
        // entry placed elsewhere is not looked at.
        ordered = ordered || e.fields.contains(QStringLiteral("order"));
    }
    if (ordered) {
        const auto order = [](const ButtonEntry *e) {
            return e->fields.value(QStringLiteral("order"), kNoOrder).toDouble();
        };
        // Stability keeps file order among equals. Entries A (2), B (none), C (1) and D (none)
        // come out as C, A, B, D.
        std::stable_sort(placed.begin(), placed.end(),
                         [&](const ButtonEntry *a, const ButtonEntry *b) { return order(a) < order(b); });
        for (const ButtonEntry *e : std::as_const(placed))
            bar.append(spec(e->key, e->fields, programDir));
        return bar;
    }
    // Walking the standard keys rather than the file gives the standard order whatever the file's
    // own. A key outside the standard set does not show here, though it can in the sorted case, so
    // a file with only such keys gives an empty bar.
    for (const QString &key : standard_button_keys()) {
        const auto it =
            std::find_if(config.cbegin(), config.cend(), [&](const ButtonEntry &e) { return e.key == key; });
        if (it != config.cend()) bar.append(spec(key, it->fields, programDir));
    }
    return bar;
}

} // namespace vexa
