// The race data of a note row: the tags and danger marks of column A, and the right click that
// opens the note's race menu.
#include "sheet/noterow.h"

#include "common/sheetformat.h"
#include "sheet/racemarks.h"
#include "track/racedata.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vexa {

namespace {

constexpr int kColAInnerW = 120 - 8 - 8;
const QColor kDangerRed(0xd5, 0x00, 0x00);

// A right click on the caption while it is not being written opens the row's race menu rather
// than the editor's own copy menu.
class CaptionMenuFilter : public QObject
{
public:
    CaptionMenuFilter(NoteRow *row, QTextEdit *edit) : QObject(row), m_row(row), m_edit(edit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ContextMenu && m_edit->isReadOnly()) {
            auto *menu = static_cast<QContextMenuEvent *>(event);
            Q_EMIT m_row->race_menu_requested(m_row->num(), menu->globalPos());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    NoteRow *m_row;
    QTextEdit *m_edit;
};

} // namespace

void NoteRow::buildRace(QVBoxLayout *column)
{
    km_box = new RaceKmBox(colA);
    lbl_prog->setParent(km_box);
    km_box->row()->addWidget(lbl_prog, 1);
    lbl_danger = new QLabel(km_box);
    lbl_danger->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QFont f = lbl_prog->font();
    f.setPointSize(std::max(8, m_progPt - 6));
    f.setWeight(QFont::Black);
    lbl_danger->setFont(f);
    QPalette red = lbl_danger->palette();
    red.setColor(QPalette::WindowText, kDangerRed);
    lbl_danger->setPalette(red);
    lbl_danger->hide();
    km_box->row()->addWidget(lbl_danger);
    column->addWidget(km_box);
    // The tags take the height the total km used to leave free, so a row without race data
    // looks as before.
    tag_strip = new RaceTagStrip(colA);
    column->addWidget(tag_strip, 1);
}

// The total km at the largest size up to the nominal one that fits beside the danger mark. A row
// without a mark keeps the fit its constructor or reuse() gave it.
void NoteRow::fitProg()
{
    if (!lbl_danger || lbl_danger->isHidden()) return;
    refitProg(QFontMetrics(lbl_danger->font()).horizontalAdvance(lbl_danger->text()) + 2);
}

void NoteRow::refitProg(int markW)
{
    const QString text = lbl_prog->text();
    QFont f = lbl_prog->font();
    int size = m_progPt;
    f.setPointSize(size);
    while (size > 8 && QFontMetrics(f).horizontalAdvance(text) > kColAInnerW - markW)
        f.setPointSize(--size);
    if (lbl_prog->font() != f) lbl_prog->setFont(f);
}

void NoteRow::set_race(const QVariantMap &openrally)
{
    // The caption editor is built after column A: its filter comes with the first fill.
    if (desc_edit && !desc_edit->property("vexaRaceMenu").toBool()) {
        desc_edit->setProperty("vexaRaceMenu", true);
        desc_edit->viewport()->installEventFilter(new CaptionMenuFilter(this, desc_edit));
    }
    const bool shown = !lbl_danger->isHidden() || !tag_strip->tags().isEmpty();
    if (openrally.isEmpty() && !shown) return; // most rows: nothing to show, nothing shown
    const int level = race_danger(openrally);
    const bool hadMark = !lbl_danger->isHidden();
    const QString marks = race_danger_text(level);
    if (lbl_danger->text() != marks) lbl_danger->setText(marks);
    lbl_danger->setHidden(level == 0);
    km_box->set_level(level);
    if (level > 0)
        fitProg();
    else if (hadMark)
        refitProg(0);
    tag_strip->set_tags(race_tags(openrally));
}

void NoteRow::contextMenuEvent(QContextMenuEvent *event)
{
    Q_EMIT race_menu_requested(m_num, event->globalPos());
    event->accept();
}

} // namespace vexa
