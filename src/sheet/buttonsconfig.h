#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vexa {

// One member of toolbar_buttons.json: its command key and its entry, in file order.
struct ButtonEntry
{
    QString key;
    QVariantMap fields; // `position`, `order`, `off`, `on`, `tooltip` as read; others dropped
};

// The whole file in member order; empty when it is missing, unreadable, not an object or empty.
using ButtonsConfig = QList<ButtonEntry>;

// A button to put on the bar: its key and its resolved pictures and tooltip.
struct BarButtonSpec
{
    QString key;
    QString off;     // picture at rest, absolute path
    QString on;      // picture while held, absolute path
    QString tooltip; // configured, else the fallback of the key, else the key with blanks
};

ButtonsConfig parse_buttons_config(const QByteArray &json);
ButtonsConfig load_buttons_config(const QString &path);

// The keys that have a command, in the standard order.
const QStringList &standard_button_keys();
// Built-in tooltip of a standard key; for another key the key with each "_" turned into a blank.
QString fallback_tooltip(const QString &key);
// A relative path joined to the program's folder; an absolute one unchanged.
QString resolve_program_path(const QString &programDir, const QString &path);

// Which buttons the bar shows, in bar order. Entries with an `order` sort every "barra"
// entry by it (stable, 1000000 for the others); without any, the standard keys present in
// the file show in the standard order. No configuration gives the nine standard buttons.
QList<BarButtonSpec> bar_layout(const ButtonsConfig &config, const QString &programDir);

} // namespace vexa
