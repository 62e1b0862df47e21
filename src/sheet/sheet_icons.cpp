// Icons placed from the icon tabs, and placed icons following a renamed image file.
#include "sheet/sheet.h"
#include "sheet/vectorcanvas.h"

#include <QFileInfo>

namespace vexa {

namespace {

// The list a note shows: `icone`, or the older name when `icone` holds nothing.
QList<IconRecord> shownIcons(const NoteContent &note)
{
    if (note.icone && !note.icone->isEmpty()) return *note.icone;
    return note.icons.value_or(QList<IconRecord>());
}

} // namespace

void Sheet::_place_icon(const QString &file, const QString &label)
{
    const std::optional<int> num = note_to_act_on();
    if (!num) {
        Q_EMIT statusMessage(QStringLiteral("Seleziona una nota (colonna A) prima di aggiungere un'icona."),
                             2000);
        return;
    }
    const std::optional<int> idx = track_index(*num);
    if (!idx || *idx < 0 || *idx >= m_track.size()) {
        Q_EMIT statusMessage(QStringLiteral("Nota non trovata."), 1500);
        return;
    }
    NoteContent &note = m_track[*idx].note();
    // Icons read under the older name are carried into `icone`, or the next save would drop
    // them (only `icone` is written).
    QList<IconRecord> list = shownIcons(note);
    IconRecord icon;
    icon.file = file;
    icon.angle = 0.0;
    icon.size = 28;
    icon.flipX = false;
    list.append(icon);
    note.icone = list;
    if (VectorCanvas *c = canvas(*num)) c->set_icons(list);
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
        for (std::optional<QList<IconRecord>> *list : {&note.icone, &note.icons}) {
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
