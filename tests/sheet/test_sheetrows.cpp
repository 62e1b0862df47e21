#include <QApplication>

#include "sheet/vectorcanvas.h"
#include "sheetfixture.h"
#include "testmain.h"

#include <QLabel>
#include <QTextEdit>
#include <QFontMetrics>
#include <QtTest>

#include <cmath>

using namespace vexa;
using vexa::test::SheetFixture;

namespace {

// A latitude whose distance from the origin along the meridian is exactly `km` in the
// track arithmetic, so boundary cases are not decided by rounding.
double latitudeAtExactly(double km)
{
    double lat = km / EARTH_RADIUS_KM * 180.0 / M_PI;
    for (int i = 0; i < 200 && haversine_km(0, 0, lat, 0) != km; ++i)
        lat = std::nextafter(lat, haversine_km(0, 0, lat, 0) < km ? 90.0 : 0.0);
    return lat;
}

// Everything a row shows or holds that a rebuild sets.
QStringList snapshot(const NoteRow *r)
{
    const TulipState &s = r->canvasB->state();
    auto opt = [](const std::optional<double> &v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    QStringList out{r->lbl_prog->text(),
                    r->lbl_parz->text(),
                    r->box_num->text(),
                    QString::number(r->is_selected()),
                    QString::number(r->is_short()),
                    r->box_num->styleSheet(),
                    r->cap_hdr->text(),
                    QString::number(r->cap_hdr->isHidden()),
                    QString::number(r->cap_small->isHidden()),
                    r->cap_small->text(),
                    r->coord_lbl->text(),
                    r->desc_edit->toPlainText(),
                    QString::number(r->desc_edit->isReadOnly()),
                    QString::number(r->desc_edit->document()->isUndoAvailable()),
                    opt(s.b_in),
                    opt(s.b_out),
                    s.style_in.name,
                    s.style_out.name,
                    QString::number(s.is_selected),
                    QString::number(s.bivio_selected),
                    QString::number(s.bivi_lista ? s.bivi_lista->size() : -1),
                    QString::number(s.bivio_pos.value_or(-1)),
                    QString::number(s.bivio_selected_idx.value_or(-1)),
                    QString::number(s.icons.size()),
                    QString::number(s.icon_selected_idx.value_or(-1))};
    return out;
}

} // namespace

class TestSheetRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowLayout()
    {
        NoteFonts fonts;
        NoteRow row(7, 12.345, 0.5, fonts, NoteSizes(), {});
        QCOMPARE(row.objectName(), QStringLiteral("note-row"));
        QCOMPARE(row.height(), 160);
        QCOMPARE(row.colA->width(), 120);
        QCOMPARE(row.canvasB->width(), 220);
        QCOMPARE(row.lbl_prog->text(), QStringLiteral("12.35"));
        QCOMPARE(row.lbl_parz->text(), QStringLiteral("0.50"));
        QCOMPARE(row.box_num->text(), QStringLiteral("7"));
        QVERIFY(row.lbl_prog->font().bold());
        QCOMPARE(fonts.prog, 28); // shown at that size when it fits (distancesFitColumnA)
        QVERIFY(row.lbl_prog->font().pointSize() <= 28);
        QCOMPARE(row.cap_hdr->font().pointSize(), 20);
        QCOMPARE(row.desc_edit->font().pointSize(), 18);
        QCOMPARE(row.cap_small->font().pointSize(), 11);
        QCOMPARE(row.coord_lbl->font().pointSize(), 10);
        QCOMPARE(row.cap_small->text(), QStringLiteral("60º"));
        QCOMPARE(row.coord_lbl->text(), QStringLiteral("—    —"));
        QVERIFY(row.desc_edit->isReadOnly());
        QVERIFY(row.desc_edit->height() >= 72);
        QVERIFY(row.minimumSizeHint().width() >= 602);
    }

    // Both distances always fit column A whole: the column leaves the partial 44 px and the
    // cumulative distance 104 px, too little at the nominal sizes for "0.00" or "152.35", so
    // the text shrinks to fit and never shrinks when it fits.
    void distancesFitColumnA_data()
    {
        QTest::addColumn<double>("prog");
        QTest::addColumn<double>("parz");
        QTest::newRow("start") << 0.0 << 0.0;
        QTest::newRow("typical") << 12.345 << 0.5;
        QTest::newRow("long stage") << 152.35 << 12.34;
        QTest::newRow("marathon stage") << 1234.56 << 123.45;
    }
    void distancesFitColumnA()
    {
        QFETCH(double, prog);
        QFETCH(double, parz);
        NoteFonts fonts;
        NoteRow row(3, 0.0, 0.0, fonts, NoteSizes(), {});
        row.reuse(3, prog, parz, QString()); // reused rows fit like new ones
        for (auto [label, width, nominal] : {std::tuple{row.lbl_prog, 104, fonts.prog},
                                             std::tuple{row.lbl_parz, 44, fonts.parz}}) {
            const int advance = QFontMetrics(label->font()).horizontalAdvance(label->text());
            QVERIFY2(advance <= width || label->font().pointSize() == 8, qPrintable(label->text()));
            QVERIFY(label->font().pointSize() <= nominal);
            if (label->font().pointSize() < nominal) {
                QFont bigger = label->font();
                bigger.setPointSize(bigger.pointSize() + 1);
                QVERIFY(QFontMetrics(bigger).horizontalAdvance(label->text()) > width);
            }
        }
        NoteRow fresh(3, prog, parz, fonts, NoteSizes(), {});
        QCOMPARE(fresh.lbl_prog->font(), row.lbl_prog->font());
        QCOMPARE(fresh.lbl_parz->font(), row.lbl_parz->font());
    }

    // The looks, read off a picture of the row: the highlight fills the whole width (the caption
    // editor and the canvas are transparent) but for the blue column A of a short partial.
    void looks()
    {
        SheetFixture f(700, 500);
        f.build({0, 1}, {0});
        f.track[0].note().cap_hdr = 90.0;
        f.show();
        f.sheet->rebuild_notes_from_db();
        QApplication::processEvents();
        NoteRow *row = f.sheet->row(1);
        QFrame *rule = nullptr;
        for (QFrame *fr : row->colC->findChildren<QFrame *>())
            if (fr->height() == 1 && fr->parentWidget() == row->colC) rule = fr;
        QVERIFY(rule);
        const QRect box = row->box_num->geometry().translated(row->colA->pos());
        const QRect edit = row->desc_edit->geometry().translated(row->colC->pos());
        const QPoint inColC = row->colC->pos() + QPoint(4, 100); // in its margin
        const QPoint inEdit(edit.left() + 2, edit.center().y());
        const QPoint inCanvas = row->canvasB->pos() + QPoint(10, 10);
        const QPoint inColA(2, 2);
        const QPoint boxEdge(box.left(), box.center().y());
        const QPoint inBox(box.left() + 3, box.center().y());
        const QPoint bottom(row->width() / 2, row->height() - 1);
        const QRgb ground = f.root->grab().toImage().pixel(10, 400); // below the rows
        auto picture = [&] {
            QApplication::processEvents();
            return f.root->grab(row->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        auto hasColour = [](const QImage &img, const QRect &r, QRgb c) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if ((img.pixel(x, y) & 0xffffff) == (c & 0xffffff)) return true;
            return false;
        };

        row->set_short(false);
        QImage img = picture();
        for (const QPoint &pt : {inColC, inEdit, inCanvas, inColA, bottom, inBox})
            QCOMPARE(img.pixel(pt), ground);
        QCOMPARE(img.pixel(boxEdge), qRgb(0x44, 0x44, 0x44));
        QCOMPARE(img.pixel(row->sep1->pos() + QPoint(0, 80)), qRgb(0xdd, 0xdd, 0xdd));
        QCOMPARE(img.pixel(row->sep2->pos() + QPoint(0, 80)), qRgb(0xdd, 0xdd, 0xdd));
        QCOMPARE(img.pixel(row->colC->pos() + rule->geometry().center()), qRgb(0x22, 0x22, 0x22));
        QVERIFY(hasColour(img, row->cap_hdr->geometry().translated(row->colC->pos() + row->cap_slot->pos()),
                          qRgb(0xe6, 0x00, 0x00)));
        QVERIFY(!row->is_selected() && !row->is_short() && !row->is_recent());

        row->set_selected(true);
        img = picture();
        for (const QPoint &pt : {inColC, inEdit, inCanvas, inColA, inBox})
            QCOMPARE(img.pixel(pt), qRgb(0xff, 0xf9, 0xc4));
        QCOMPARE(img.pixel(bottom), qRgb(0xbd, 0xbd, 0xbd));
        QVERIFY(row->is_selected());

        row->set_short(true);
        img = picture();
        QCOMPARE(img.pixel(inColA), qRgb(0xe3, 0xf2, 0xfd));
        QCOMPARE(img.pixel(inBox), qRgb(0xe3, 0xf2, 0xfd));
        QCOMPARE(img.pixel(inColC), qRgb(0xff, 0xf9, 0xc4));
        QVERIFY(row->is_short());

        row->set_recent(true);
        img = picture();
        QCOMPARE(row->box_num->styleSheet(),
                 QStringLiteral("QLabel { border:2px solid #ff9800; border-radius:4px; padding:2px 6px; "
                                "background:#fff3e0; color:#e65100; }"));
        QCOMPARE(img.pixel(boxEdge), qRgb(0xff, 0x98, 0x00));
        QCOMPARE(img.pixel(boxEdge + QPoint(1, 0)), qRgb(0xff, 0x98, 0x00));
        QCOMPARE(img.pixel(inBox), qRgb(0xff, 0xf3, 0xe0));
        QVERIFY(hasColour(img, box, qRgb(0xe6, 0x51, 0x00)));

        row->set_recent(false);
        row->set_short(false);
        row->set_selected(false);
        QCOMPARE(row->box_num->styleSheet(),
                 QStringLiteral("QLabel { border:1px solid #444; border-radius:4px; padding:2px 6px; }"));
        img = picture();
        for (const QPoint &pt : {inColC, inColA, bottom, inBox})
            QCOMPARE(img.pixel(pt), ground);
        QCOMPARE(img.pixel(boxEdge), qRgb(0x44, 0x44, 0x44));
    }

    // First note 0.00 (short), then exactly 0.25 km (short), then 0.26 km (not short).
    void shortPartialBoundary()
    {
        SheetFixture f;
        f.build({0, 0, 0}, {0, 1, 2});
        f.track[1].lat_trackpoint = latitudeAtExactly(0.25);
        QCOMPARE(haversine_km(0, 0, f.track[1].lat_trackpoint, 0), 0.25);
        f.track[2].lat_trackpoint = f.track[1].lat_trackpoint + 0.26 / EARTH_RADIUS_KM * 180.0 / M_PI;
        f.sheet->rebuild_notes_from_db();
        QCOMPARE(f.sheet->_note_widgets_by_num.size(), 3);
        const QList<bool> expected{true, true, false};
        const QStringList partials{"0.00", "0.25", "0.26"};
        for (int n = 1; n <= 3; ++n) {
            QCOMPARE(f.sheet->row(n)->is_short(), expected[n - 1]);
            QCOMPARE(f.sheet->row(n)->lbl_parz->text(), partials[n - 1]);
        }
    }

    void bottomLine()
    {
        SheetFixture f;
        f.build({0, 1, 1, 1}, {0, 2, 3});
        f.track[0].lon_trackpoint = 7.654321;
        f.track[0].lat_trackpoint = 45.123456;
        f.track[2].note().hide_cap_btm = true;
        f.sheet->rebuild_notes_from_db();
        QCOMPARE(f.sheet->row(1)->coord_lbl->text(), QStringLiteral("45.123456º    7.654321º"));
        // Heading to the next track point (northwards), not to the next note.
        QCOMPARE(f.sheet->row(2)->cap_small->text(), QStringLiteral("0º"));
        QVERIFY(!f.sheet->row(2)->cap_small->isVisibleTo(f.sheet->row(2)));
        QVERIFY(f.sheet->row(1)->cap_small->isVisibleTo(f.sheet->row(1)));
        QCOMPARE(f.sheet->row(3)->cap_small->text(), QStringLiteral("--º")); // last track point
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(f.sheet->row(n)->cap_slot->height(), 32);
    }

    void headerCap_data()
    {
        QTest::addColumn<double>("cap");
        QTest::addColumn<double>("km"); // negative: absent
        QTest::addColumn<QString>("text");
        QTest::newRow("with km") << 122.5 << 1.456 << QStringLiteral("CAP 122º  km 1.46");
        QTest::newRow("without km") << 359.6 << -1.0 << QStringLiteral("CAP 360º");
    }
    void headerCap()
    {
        QFETCH(double, cap);
        QFETCH(double, km);
        QFETCH(QString, text);
        SheetFixture f;
        f.build({0, 1}, {0, 1});
        f.track[0].note().cap_hdr = cap;
        if (km >= 0) f.track[0].note().cap_km = km;
        f.show();
        f.sheet->rebuild_notes_from_db();
        QApplication::processEvents();
        QCOMPARE(f.sheet->row(1)->cap_hdr->text(), text);
        QVERIFY(f.sheet->row(1)->cap_hdr->isVisible());
        QVERIFY(!f.sheet->row(2)->cap_hdr->isVisible());
        QCOMPARE(f.sheet->row(2)->cap_slot->height(), 32);
    }

    void storedTextShownInCapitals()
    {
        SheetFixture f;
        f.build({0, 1}, {0, 1});
        f.track[0].note().testo = QStringLiteral("strada bianca\nguado");
        const int modifiedBefore = f.modified;
        f.sheet->rebuild_notes_from_db();
        QCOMPARE(f.sheet->row(1)->desc_edit->toPlainText(), QStringLiteral("STRADA BIANCA GUADO"));
        QCOMPARE(*f.track[0].noteView().testo, QStringLiteral("strada bianca\nguado"));
        // The missing text becomes an empty one in the record; nothing counts as an edit.
        QCOMPARE(f.track[1].noteView().testo, std::optional<QString>(QString()));
        QCOMPARE(f.modified, modifiedBefore);
    }

    // Stored numbers that are no road type are drawn with the command bar's current style.
    void roadTypeLookup()
    {
        SheetFixture f;
        f.build({0, 1, 1}, {0, 1, 2});
        f.track[1].road_type_in = 2;
        f.track[1].road_type_out = -1; // the record had none
        f.track[2].road_type_in = 9;
        f.sheet->set_current_pen_style(road_types()[4]);
        f.sheet->rebuild_notes_from_db();
        QCOMPARE(f.sheet->canvas(2)->state().style_in.type, std::optional<int>(2));
        QCOMPARE(f.sheet->canvas(2)->state().style_out.type, std::optional<int>(4));
        QCOMPARE(f.sheet->canvas(3)->state().style_in.type, std::optional<int>(4));
        QCOMPARE(f.sheet->canvas(1)->state().style_out.type, std::optional<int>(0));
    }

    // After the OUT road type of note k changes, every later note's IN equals the OUT of the
    // note before it; notes before k and plain points between notes are left alone.
    void propagation_data()
    {
        QTest::addColumn<int>("from");              // track index handed over
        QTest::addColumn<QList<int>>("expectedIn"); // road_type_in of notes 1..4
        // Notes at 0, 2, 3, 5; OUT types 1, 3, 2, 4.
        QTest::newRow("from note 2") << 2 << QList<int>{7, 7, 3, 2};
        QTest::newRow("from a plain point starts at the next note") << 1 << QList<int>{7, 7, 3, 2};
        QTest::newRow("from the start") << 0 << QList<int>{7, 1, 3, 2};
        QTest::newRow("after the last note") << 6 << QList<int>{7, 7, 7, 7};
    }
    void propagation()
    {
        QFETCH(int, from);
        QFETCH(QList<int>, expectedIn);
        SheetFixture f;
        f.build({0, 1, 1, 1, 1, 1, 1}, {0, 2, 3, 5});
        const QList<int> notes{0, 2, 3, 5};
        const QList<int> outs{1, 3, 2, 4};
        for (int k = 0; k < 4; ++k) {
            f.track[notes[k]].road_type_out = outs[k];
            f.track[notes[k]].road_type_in = 7;
        }
        f.track[4].road_type_in = 7;
        f.sheet->rebuild_notes_from_db();
        f.sheet->_propagate_in_from(from);
        for (int k = 0; k < 4; ++k)
            QCOMPARE(f.track[notes[k]].road_type_in, expectedIn[k]);
        QCOMPARE(f.track[4].road_type_in, 7);

        // The partial refresh redraws the canvases from the index on, and only those.
        f.sheet->set_current_pen_style(road_types()[3]);
        f.sheet->_refresh_rows_from_idx(3);
        QCOMPARE(f.sheet->canvas(3)->state().style_in.type,
                 std::optional<int>(expectedIn[2] <= 4 ? expectedIn[2] : 3));
        QCOMPARE(f.sheet->canvas(2)->state().style_in.type,
                 std::optional<int>(0)); // 7 drawn with the old pen
    }

    // The point after the selected note takes the type as IN even when it is a plain point;
    // the next note takes it through the propagation. The selection stays.
    void roadTypeOfTheSelectedOut()
    {
        SheetFixture f;
        f.build({0, 1, 1, 1}, {0, 2, 3});
        f.sheet->rebuild_notes_from_db();
        f.sheet->apply_road_type_out(road_types()[2]); // nothing selected: nothing happens
        QCOMPARE(f.track[0].road_type_out, 0);
        QCOMPARE(f.modified, 0);
        f.sheet->on_click_vector_out(1);
        f.sheet->apply_road_type_out(road_types()[2]);
        QCOMPARE(f.track[0].road_type_out, 2);
        QCOMPARE(f.track[1].road_type_in, 2);
        QCOMPARE(f.track[2].road_type_in, 2);
        QCOMPARE(f.sheet->canvas(1)->state().style_out.type, std::optional<int>(2));
        QCOMPARE(f.sheet->canvas(2)->state().style_in.type, std::optional<int>(2));
        QCOMPARE(f.sheet->_selected_vector_num, std::optional<int>(1));
        QCOMPARE(f.modified, 1);
    }

    void rebuildRestoresOnlyRecentLook()
    {
        SheetFixture f;
        f.buildNotes(4);
        f.sheet->rebuild_notes_from_db();
        f.sheet->_recent_note_num = 3;
        f.sheet->row(2)->set_selected(true);
        f.sheet->canvas(2)->set_selected(true);
        f.sheet->_selected_vector_num = 2;
        f.sheet->rebuild_notes_from_db();
        QVERIFY(f.sheet->row(3)->is_recent());
        QVERIFY(!f.sheet->row(2)->is_recent());
        QVERIFY(!f.sheet->row(2)->is_selected());
        QVERIFY(!f.sheet->canvas(2)->is_selected());
        QCOMPARE(f.sheet->_selected_vector_num, std::optional<int>(2));
        QCOMPARE(f.v->count(), 5); // four rows and the closing stretch
    }

    // Rows are reused across rebuilds; what they show must be that of rows built afresh,
    // whatever marks and edits the previous rows carried.
    void reusedRowsMatchFreshOnes()
    {
        SheetFixture f;
        f.build({0, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5});
        NoteContent &a = f.track[1].note();
        a.cap_hdr = 45.0;
        a.testo = QStringLiteral("prima");
        a.bivio_form = BivioForm::List;
        a.bivio = {Junction{{0, 0}, {20, -20}, 2.0, 3}, Junction{{0, 0}, {-20, -20}, 2.0, 1}};
        IconRecord icon;
        icon.file = QStringLiteral("/x/t1.png");
        f.track[2].note().icone = QList<IconRecord>{icon};
        f.track[3].note().hide_cap_btm = true;
        f.track[3].road_type_out = 4;
        f.sheet->rebuild_notes_from_db();
        // Marks and edits on the old rows.
        for (NoteRow *r : f.sheet->_note_widgets_by_num) {
            r->set_selected(true);
            r->set_recent(true);
            r->canvasB->set_selected(true);
            r->canvasB->set_bivio_selected(true);
            r->canvasB->set_icon_selected(0);
            r->canvasB->state().bivio_selected_idx = 1;
            r->desc_edit->setReadOnly(false);
            r->desc_edit->insertPlainText(QStringLiteral("typed"));
        }
        // A waypoint removed near the start: every later note moves up one row.
        f.track[1].waypoint_nota = nullValue();
        f.track[1].note().waypoint = nullValue();
        rinumera_waypoints(f.track);
        f.sheet->_recent_note_num = 2;
        f.sheet->rebuild_notes_from_db();

        SheetFixture fresh;
        fresh.track = f.track;
        fresh.sheet->_recent_note_num = 2;
        fresh.sheet->rebuild_notes_from_db();
        QCOMPARE(f.sheet->_note_widgets_by_num.size(), 5);
        QCOMPARE(f.sheet->_note_idx_by_num, fresh.sheet->_note_idx_by_num);
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(snapshot(f.sheet->row(n)), snapshot(fresh.sheet->row(n)));
        QCOMPARE(f.v->count(), fresh.v->count());
        // And they look the same, pixel for pixel.
        f.show();
        fresh.show();
        for (int n = 1; n <= 5; ++n) {
            QCOMPARE(f.sheet->row(n)->geometry(), fresh.sheet->row(n)->geometry());
            QCOMPARE(f.sheet->row(n)->grab().toImage(), fresh.sheet->row(n)->grab().toImage());
        }
        // Handlers follow the row's new note.
        Q_EMIT f.sheet->canvas(3)->on_clicked();
        QCOMPARE(f.sheet->_selected_vector_num, std::optional<int>(3));
    }

    // Rows built ahead of need (warm_up) are taken before new ones are created, and a sheet
    // filled from them is the sheet built afresh, down to the pixel.
    void warmedUpRowsMatchFreshOnes()
    {
        SheetFixture f;
        f.sheet->warm_up(4);
        QTRY_COMPARE(f.sheet->spare_rows(), 4);
        f.build({0, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5});
        f.track[2].note().testo = QStringLiteral("dopo il ponte");
        f.track[2].note().cap_hdr = 90.0;
        f.sheet->_recent_note_num = 2;
        f.sheet->rebuild_notes_from_db();
        QCOMPARE(f.sheet->spare_rows(), 0); // four from the spares, two created

        SheetFixture fresh;
        fresh.track = f.track;
        fresh.sheet->_recent_note_num = 2;
        fresh.sheet->rebuild_notes_from_db();
        QCOMPARE(f.sheet->_note_idx_by_num, fresh.sheet->_note_idx_by_num);
        f.show();
        fresh.show();
        for (int n = 1; n <= 6; ++n) {
            QCOMPARE(snapshot(f.sheet->row(n)), snapshot(fresh.sheet->row(n)));
            QCOMPARE(f.sheet->row(n)->geometry(), fresh.sheet->row(n)->geometry());
            QCOMPARE(f.sheet->row(n)->grab().toImage(), fresh.sheet->row(n)->grab().toImage());
        }
        Q_EMIT f.sheet->canvas(2)->on_clicked(); // handlers follow the row's note
        QCOMPARE(f.sheet->_selected_vector_num, std::optional<int>(2));
    }

    void emptySheets_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("withNotes");
        QTest::newRow("one point") << 1 << true;
        QTest::newRow("no waypoints") << 5 << false;
    }
    void emptySheets()
    {
        QFETCH(int, points);
        QFETCH(bool, withNotes);
        SheetFixture f;
        f.buildNotes(4);
        f.sheet->rebuild_notes_from_db();
        QList<double> km(points, 1.0);
        QList<int> notes;
        if (withNotes) notes.append(0);
        f.build(km, notes);
        f.sheet->rebuild_notes_from_db();
        QVERIFY(f.sheet->_note_widgets_by_num.isEmpty());
        QVERIFY(f.sheet->_note_idx_by_num.isEmpty());
        QCOMPARE(f.v->count(), 1);
    }

    void junctionsAndIconsReachTheCanvas()
    {
        SheetFixture f;
        f.build({0, 1, 1}, {0, 1, 2});
        NoteContent &n = f.track[1].note();
        n.bivio_form = BivioForm::List;
        n.bivio = {Junction{{0, 0}, {30, -30}, 2.0, 3}, Junction{{0, 0}, {-30, -30}, 4.0, 1}};
        IconRecord icon;
        icon.file = QStringLiteral("/nowhere/t1.png");
        n.icons = QList<IconRecord>{icon}; // `icone` empty: the other name is read
        n.icone = QList<IconRecord>{};
        f.sheet->rebuild_notes_from_db();
        const TulipState &s = f.sheet->canvas(2)->state();
        QCOMPARE(s.bivi_lista->size(), 2);
        QCOMPARE(s.bivio->punta, QPointF(-30, -30)); // the last is the current junction
        QCOMPARE(s.icons.size(), 1);
        // Inner point of a northward track: straight on.
        QVERIFY(s.b_in && s.b_out);
        QVERIFY(std::abs(*s.b_in - *s.b_out) < 1e-6);
    }
};

VEXA_GUI_TEST_MAIN(TestSheetRows)
#include "test_sheetrows.moc"
