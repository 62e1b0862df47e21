#pragma once

#include <QFrame>
#include <QList>
#include <QPixmap>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace vexa {

// The block above the note list: total kilometres and note count beside the logo, and the
// roadbook title under them. The editor's right panel shows it, and the printed roadbook's
// first page is its picture, so a print without the window builds the very same block.
class SheetHeader : public QFrame
{
    Q_OBJECT
public:
    static constexpr int KM_FONT_PT = 28;
    static constexpr int NOTE_FONT_PT = 28;
    static constexpr int LABEL_FONT_PT = 11;
    static constexpr int TITLE_H = 45;

    // Its heights follow the window's: 26 % of it for the block, 5 % for the title frame.
    explicit SheetHeader(int windowHeight, QWidget *parent = nullptr);

    void set_km(double km);
    void set_note_count(int notes);
    // Shows `full` scaled to the logo label's height; always from the full-size image, so
    // repeated resizing never degrades it. A null image leaves the label as it is.
    void fit_logo(const QPixmap &full);

    QWidget *upper_header = nullptr;
    QLabel *lbl_km_caption = nullptr;
    QLabel *lbl_km = nullptr;
    QLabel *lbl_note_caption = nullptr;
    QLabel *lbl_note = nullptr;
    QFrame *logo_box = nullptr;
    QLabel *logo = nullptr;
    QFrame *title_frame = nullptr;
    QLineEdit *title_edit = nullptr;
};

// The scrolling list under the header that the sheet fills with note rows: no frame, no
// horizontal scroll bar, no background of its own (the panel's white shows through).
struct NoteList
{
    QScrollArea *scroll = nullptr;
    QWidget *root = nullptr;   // the scroll area's content
    QVBoxLayout *rows = nullptr; // the root's layout, which holds the rows
};
NoteList build_note_list(QWidget *parent);
// The note rows a list's layout shows, in sheet order (its stretch and hidden spares left out).
QList<QWidget *> shown_rows(const QVBoxLayout *rows);

} // namespace vexa
