/*
 * Supplies both ends of a window test: predictable input (a track, an image, start options) and
 * plain values to compare afterwards (enabled entries, questions shown, addresses opened). A test
 * calls startCase to reset the stored settings, then builds the window from options(). The
 * window's openUrl callback writes into the fixture's own list, so the fixture has to outlive any
 * window built from its options.
 */
#pragma once

// Shared set-up of the main window tests: the window is built offscreen without the map page,
// in an empty program folder, with desktop opening recorded instead of performed.

#include "common/appsettings.h"
#include "common/catalogue.h"
#include "app/mainwindow.h"
#include "scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace vexa::test {

inline vexa::Track makeTrack(int n, int w)
{
    vexa::Track track;
    for (int i = 0; i < n; ++i) {
        vexa::TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = 45.0 + 0.001 * i;
        p.lon_trackpoint = 7.0;
        p.waypoint_nota = i < w ? QVariant(i + 1) : vexa::nullValue();
        track.append(p);
    }
    return track;
}

// Each call makes a new QSettings on the same organization and application. Such objects share
// their data within a process, so a value written through one temporary is seen by the next.
inline QSettings store()
{
    return QSettings(vexa::SETTINGS_ORGANIZATION, vexa::SETTINGS_APPLICATION);
}

// Every menu entry by its field name.
inline QHash<QString, QAction *> entries(MainWindow &w)
{
    return {
        {"act_apri_roadbook", w.act_apri_roadbook},
        {"act_salva_roadbook", w.act_salva_roadbook},
        {"act_esporta_digitale", w.act_esporta_digitale},
        {"act_exit", w.act_exit},
        {"act_mapbox_token", w.act_mapbox_token},
        {"act_toggle_etichetta", w.act_toggle_etichetta},
        {"act_map_outdoor", w.act_map_outdoor},
        {"act_load_gpx", w.act_load_gpx},
        {"act_riduci_punti_rdp", w.act_riduci_punti_rdp},
        {"act_inverti_gpx", w.act_inverti_gpx},
        {"act_salva_gpx", w.act_salva_gpx},
        {"act_importa_audio", w.act_importa_audio},
        {"act_importa_recorder", w.act_importa_recorder},
        {"act_mostra_audio", w.act_mostra_audio},
        {"act_aggiungi_waypoint", w.act_aggiungi_waypoint},
        {"act_muovi_punto", w.act_muovi_punto},
        {"act_aggiungi_intermedio", w.act_aggiungi_intermedio},
        {"act_aggiungi_su_linea", w.act_aggiungi_su_linea},
        {"act_wp_to_tp", w.act_wp_to_tp},
        {"act_cancella_punto", w.act_cancella_punto},
        {"act_crea_pdf", w.act_crea_pdf},
        {"act_lang_it", w.act_lang_it},
        {"act_lang_es", w.act_lang_es},
        {"act_lang_en", w.act_lang_en},
        {"act_help_it", w.act_help_it},
        {"act_help_es", w.act_help_es},
        {"act_help_en", w.act_help_en},
        {"act_updates", w.act_updates},
    };
}

// The entries whose enabled state follows the track.
inline const QStringList TRACK_ENTRIES{"act_inverti_gpx", "act_riduci_punti_rdp",    "act_aggiungi_waypoint",
                                       "act_muovi_punto", "act_aggiungi_intermedio", "act_aggiungi_su_linea",
                                       "act_wp_to_tp",    "act_cancella_punto",      "act_crea_pdf"};

// The result follows the order of TRACK_ENTRIES, not that of the hash, so it can be compared with
// a fixed list. Each name there must also be a key in entries(), because value() returns a null
// pointer for an unknown key.
inline QStringList enabledTrackEntries(MainWindow &w)
{
    QStringList on;
    const auto all = entries(w);
    for (const QString &name : TRACK_ENTRIES)
        if (all.value(name)->isEnabled()) on << name;
    return on;
}

// The question is recognised by its translated text, looked up at the time of counting, so count
// before changing the language.
inline int questionsAsked(const ScriptedDialogs &d)
{
    int n = 0;
    for (const auto &s : d.shown)
        n += s.kind == QLatin1String("message") && s.text == vexa::t(QStringLiteral("save_changes.question"));
    return n;
}

inline QImage patternImage(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int x = 0; x < w; x += 4)
        p.fillRect(x, 0, 2, h, QColor(20, 40, 200));
    // Painted after the stripes so that it crosses them unbroken: with h = 30 it covers rows 10 to
    // 12.
    p.fillRect(0, h / 3, w, 3, Qt::red);
    return img;
}

// Program folder, recorded addresses and a clean settings store for each test.
class WindowFixture
{
public:
    QTemporaryDir programDir; // no help guides, no logo unless a test puts them there
    QList<QUrl> opened;

    MainWindowOptions options(const QString &dir = QString())
    {
        MainWindowOptions o;
        o.loadMap = false;
        o.programDir = dir.isEmpty() ? programDir.path() : dir;
        o.openUrl = [this](const QUrl &url) { opened << url; };
        return o;
    }

    void startCase()
    {
        qApp->setQuitOnLastWindowClosed(false);
        // Clearing comes first, otherwise it would wipe the language set on the next line.
        store().clear();
        store().setValue(setting::LANG, QStringLiteral("en"));
        opened.clear();
    }
};

} // namespace vexa::test
