// Icons placed from the icon tabs, and placed icons following a renamed image file.
#include "sheet/sheet.h"
#include "sheet/vectorcanvas.h"

#include <QFileInfo>

#include <cmath>

namespace vexa {

namespace {

// The list a note shows: `icone`, or the older name when `icone` holds nothing.
QList<IconRecord> shownIcons(const NoteContent &note)
{
    if (note.icone && !note.icone->isEmpty()) return *note.icone;
    return note.icons.value_or(QList<IconRecord>());
}

// The anchor of each placed icon, as drawn.
QList<QPointF> anchors(const QList<IconRecord> &icons, double w, double h)
{
    QList<QPointF> out;
    for (const IconRecord &icon : icons)
        out.append(icon.pos ? *icon.pos : TulipPainter::default_icon_pos(w, h));
    return out;
}

// The first spot of the cascade no placed icon covers: along the top edge from the left, then
// along the bottom edge, then stepping down and right from the corner.
std::optional<QPointF> freeSpot(const QList<IconRecord> &icons, double w, double h)
{
    const QList<QPointF> taken = anchors(icons, w, h);
    constexpr double step = ICON_SIZE_DEFAULT + 6;
    auto isFree = [&](const QPointF &p) {
        for (const QPointF &q : taken)
            if (std::abs(p.x() - q.x()) < step - 2 && std::abs(p.y() - q.y()) < step - 2) return false;
        return true;
    };
    const QPointF corner = TulipPainter::default_icon_pos(w, h);
    QList<QPointF> spots;
    for (double x = corner.x(); x + ICON_SIZE_DEFAULT <= w / 2 - 4; x += step)
        spots.append({x, corner.y()});
    const double bottom = h / 2 - 8 - ICON_SIZE_DEFAULT;
    for (double x = corner.x(); x + ICON_SIZE_DEFAULT <= w / 2 - 4; x += step)
        spots.append({x, bottom});
    for (const QPointF &p : spots)
        if (isFree(p)) return p;
    // Every edge spot is taken: a short diagonal cascade, each one off the last.
    return taken.isEmpty() ? corner : taken.last() + QPointF(8, 8);
}

// A record for image `file` at the default size, unturned, unmirrored, not yet moved.
IconRecord newIcon(const QString &file)
{
    IconRecord icon;
    icon.file = file;
    icon.angle = 0.0;
    icon.size = ICON_SIZE_DEFAULT;
    icon.flipX = false;
    return icon;
}

} // namespace

NoteContent *Sheet::_icon_note(int num)
{
    const std::optional<int> idx = track_index(num);
    if (!idx || *idx < 0 || *idx >= m_track.size()) {
        Q_EMIT statusMessage(QStringLiteral("Nota non trovata."), 1500);
        return nullptr;
    }
    return &m_track[*idx].note();
}

void Sheet::_place_icon_at(int num, const QString &file, const QString &label, const QPointF &frame)
{
    NoteContent *note = _icon_note(num);
    if (!note) return;
    QList<IconRecord> list = shownIcons(*note);
    IconRecord icon = newIcon(file);
    const double half = ICON_SIZE_DEFAULT / 2.0;
    icon.pos = frame - QPointF(half, half);
    list.append(icon);
    note->icone = list;
    if (VectorCanvas *c = canvas(num)) {
        c->set_icons(list);
        c->set_icon_selected(int(list.size()) - 1);
        c->setFocus(Qt::OtherFocusReason);
    }
    set_recent_note(num);
    Q_EMIT modified();
    Q_EMIT statusMessage(QStringLiteral("Aggiunta icona: ") + label, 1200);
}

void Sheet::_place_icon(const QString &file, const QString &label)
{
    const std::optional<int> num = note_to_act_on();
    if (!num) {
        Q_EMIT statusMessage(QStringLiteral("Seleziona una nota (colonna A) prima di aggiungere un'icona."),
                             2000);
        return;
    }
    NoteContent *note = _icon_note(*num);
    if (!note) return;
    // Icons read under the older name are carried into `icone`, or the next save would drop
    // them (only `icone` is written).
    QList<IconRecord> list = shownIcons(*note);
    IconRecord icon = newIcon(file);
    VectorCanvas *c = canvas(*num);
    // The first icon keeps the corner it always had (no `pos`); each later one takes a free
    // spot rather than covering the last.
    const double w = c && c->width() > 1 ? c->width() : 220.0;
    const double h = c && c->height() > 1 ? c->height() : m_sizes.note_h - 1.0;
    if (const std::optional<QPointF> spot = freeSpot(list, w, h);
        spot && !list.isEmpty() && *spot != TulipPainter::default_icon_pos(w, h))
        icon.pos = *spot;
    list.append(icon);
    note->icone = list;
    if (c) c->set_icons(list);
    Q_EMIT modified();
    Q_EMIT statusMessage(QStringLiteral("Aggiunta icona: ") + label, 1200);
}

int Sheet::follow_renamed_icon(const QString &oldFile, const QString &newFile)
{
    const QString oldKey = QFileInfo(oldFile).absoluteFilePath();
    const QString newName = QFileInfo(newFile).fileName();
    int changed = 0;
    for (auto it = _note_idx_by_num.constBegin(); it != _note_idx_by_num.constEnd(); ++it) {
        if (it.value() < 0 || it.value() >= m_track.size()) continue;
        TrackPoint &p = m_track[it.value()];
        if (!p.content) continue;
        NoteContent &note = p.note();
        bool rowChanged = false;
        for (OptionalList<QList<IconRecord>> *list : {&note.icone, &note.icons}) {
            if (!*list) continue;
            for (IconRecord &icon : **list) {
                const QString source = icon.file.isEmpty() ? icon.path : icon.file;
                if (source.isEmpty() || QFileInfo(source).absoluteFilePath() != oldKey) continue;
                icon.file = newFile;
                if (!icon.name.isEmpty()) icon.name = newName;
                rowChanged = true;
                ++changed;
            }
        }
        if (rowChanged)
            if (VectorCanvas *c = canvas(it.key())) c->set_icons(shownIcons(note));
    }
    if (changed) Q_EMIT modified();
    return changed;
}

} // namespace vexa
