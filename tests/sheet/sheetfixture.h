#pragma once

#include "fakemappage.h"
#include "sheet/noterow.h"
#include "sheet/sheet.h"
#include "track/trackmath.h"

#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <memory>

namespace vexa::test {

// The right-hand panel as the window builds it: a scroll area whose content widget stacks
// the rows, and the sheet over a track of its own.
struct SheetFixture
{
    QWidget right;
    QScrollArea *scroll = nullptr;
    QWidget *root = nullptr;
    QVBoxLayout *v = nullptr;
    Track track;
    FakeMapPage page;
    std::unique_ptr<Sheet> sheet;
    QStringList status;
    int modified = 0;
    QWidget *other = nullptr; // a focusable widget outside the sheet

    explicit SheetFixture(int width = 700, int height = 500)
    {
        auto *lay = new QVBoxLayout(&right);
        lay->setContentsMargins(0, 0, 0, 0);
        scroll = new QScrollArea(&right);
        scroll->setWidgetResizable(true);
        root = new QWidget;
        v = new QVBoxLayout(root);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        scroll->setWidget(root);
        lay->addWidget(scroll);
        right.resize(width, height);
        sheet = std::make_unique<Sheet>(track, root, v, scroll);
        sheet->set_map_page(&page);
        QObject::connect(sheet.get(), &Sheet::statusMessage,
                         [this](const QString &text, int) { status.append(text); });
        QObject::connect(sheet.get(), &Sheet::modified, [this] { ++modified; });
    }

    // Points northwards along the prime meridian, `km` apart from the previous one; the
    // points listed in `notes` (positions) are notes.
    void build(const QList<double> &km, const QList<int> &notes)
    {
        track.clear();
        double lat = 0.0;
        for (int i = 0; i < km.size(); ++i) {
            lat += km[i] / EARTH_RADIUS_KM * 180.0 / M_PI;
            TrackPoint p;
            p.indice = i;
            p.lat_trackpoint = lat;
            p.lon_trackpoint = 0.0;
            p.waypoint_nota = nullValue();
            track.append(p);
        }
        for (int pos : notes)
            track[pos].waypoint_nota = 0;
        rinumera_waypoints(track);
    }

    // n points 1 km apart, every one a note.
    void buildNotes(int n)
    {
        QList<double> km(n, 1.0);
        km[0] = 0.0;
        QList<int> notes;
        for (int i = 0; i < n; ++i)
            notes.append(i);
        build(km, notes);
    }

    void show()
    {
        right.show();
        QApplication::processEvents();
    }
};

} // namespace vexa::test
