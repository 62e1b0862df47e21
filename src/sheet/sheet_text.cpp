// Sheet: writing a note's caption. Captions are one line of capitals, at most text_max_len
// characters; the row shrinks their type so that every character shows.
#include "sheet/sheet.h"

#include "common/sheetformat.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace vexa {

namespace {

void setTextQuietly(QTextEdit *editor, const QString &text)
{
    const QSignalBlocker quiet(editor);
    editor->setPlainText(text);
}

} // namespace

void Sheet::_start_edit_text(int num)
{
    NoteRow *r = row(num);
    if (!r) return;
    QTextEdit *editor = r->desc_edit;
    editor->setReadOnly(false);
    editor->setFocus(Qt::OtherFocusReason);
    editor->selectAll();
    r->show_caption_counter(true);

    auto watcher = std::make_shared<QMetaObject::Connection>();
    QPointer<QTextEdit> watched(editor);
    *watcher = connect(qApp, &QApplication::focusChanged, this,
                       [this, num, watched, watcher](QWidget *old, QWidget *now) {
                           if (!watched || old != watched.data() || now == watched.data()) return;
                           QObject::disconnect(*watcher);
                           m_textWatchers.removeOne(watcher);
                           _commit_note_text(num);
                       });
    m_textWatchers.append(watcher);
}

void Sheet::_fit_two_lines(QTextEdit *editor)
{
    if (!editor || !m_fitting) return;
    const QString current = editor->toPlainText();
    QString text = one_line_text(current, m_fonts.text_max_len, false);
    if (text != current) setTextQuietly(editor, text);
    // The row shrinks the type to show the whole caption; nothing is cut here.
    editor->moveCursor(QTextCursor::End);
}

void Sheet::_commit_note_text(int num)
{
    NoteRow *r = row(num);
    if (!r) return;
    QTextEdit *editor = r->desc_edit;
    const QString flat = one_line_text(editor->toPlainText(), -1, false);
    const QString text = one_line_text(flat, m_fonts.text_max_len, false);
    if (text != flat) setTextQuietly(editor, text);
    if (const std::optional<int> idx = track_index(num); idx && *idx < m_track.size())
        m_track[*idx].note().testo = text;
    editor->setReadOnly(true);
    r->show_caption_counter(false);
    editor->clearFocus();
    Q_EMIT modified();
}

} // namespace vexa
