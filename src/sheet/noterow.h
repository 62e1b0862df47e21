#pragma once

#include <QFrame>
#include <QVariantMap>

#include <functional>

class QLabel;
class QTextEdit;
class QVBoxLayout;

namespace vexa {

class VectorCanvas;
class RaceKmBox;
class RaceTagStrip;

// Font sizes and text limits the window gives every row (pt unless said).
struct NoteFonts
{
    int prog = 28;      // cumulative distance, bold; base of the header CAP
    int parz = 20;      // partial distance; the note text uses it minus 2
    int num = 18;       // note number, demi-bold
    int cap_btm = 14;   // small bottom CAP uses it minus 3, at least 9
    int coord_btm = 14; // coordinates use it minus 4, at least 9
    double cap_hdr_scale = 0.7;
    int cap_hdr_h = 32;    // px, height of the header CAP slot
    int text_min_h = 72;   // px, least height of the note text editor
    int text_max_len = 50; // characters
};

// Sizes in px. The column widths are carried but the row's own widths decide (120 and 220).
struct NoteSizes
{
    int note_h = 160;
    int col_a_w = 140;
    int col_b_w = 260;
};

// One note of the roadbook sheet: column A (distances, number), column B (tulip diagram),
// column C (header CAP, text, small bottom CAP, coordinates).
class NoteRow : public QFrame
{
    Q_OBJECT
public:
    using ClickHandler = std::function<void(int)>;

    NoteRow(int num, double km_prog, double km_parz, const NoteFonts &fonts, const NoteSizes &sizes,
            ClickHandler on_click_column_A, QWidget *parent = nullptr);

    // Gives a built row another note, as the sheet's rebuild reuses rows (building them is
    // costly): numbers, plain looks, the caption shown as the limiter shows it (an editor
    // already showing it is not laid out again), read-only, a canvas in its initial state.
    // The header CAP, the bottom texts and the canvas data are the caller's to set next.
    void reuse(int num, double km_prog, double km_parz, const QString &caption);

    // The header CAP text, at the largest size up to the nominal one that fits the slot.
    void set_cap_header(const QString &text);

    void set_selected(bool on);
    void set_recent(bool on);
    void set_short(bool on);
    bool is_selected() const { return m_selected; }
    bool is_recent() const { return m_recent; }
    bool is_short() const { return m_short; }

    // Least point size of the caption: below it the caption takes a third line instead.
    static constexpr int CAPTION_MIN_PT = 8;
    // The caption's point size for `text`: the largest from `nominal` down to CAPTION_MIN_PT at
    // which it wraps to at most two lines of `width` px; else CAPTION_MIN_PT.
    static int caption_point_size(const QString &text, int nominal, double width);
    // Lines `text` takes at `pointSize`, wrapped to `width` px as the caption editor wraps it.
    static int caption_lines(const QString &text, int pointSize, double width);
    // Text width of the narrowest caption editor, which every caption is fitted to.
    static double caption_width();

    int num() const { return m_num; }
    int text_max_len() const { return m_textMaxLen; }

    QFrame *colA = nullptr;
    QLabel *lbl_prog = nullptr;
    QLabel *lbl_parz = nullptr;
    QLabel *box_num = nullptr;
    QFrame *sep1 = nullptr;
    VectorCanvas *canvasB = nullptr;
    QFrame *sep2 = nullptr;
    QFrame *colC = nullptr;
    QFrame *cap_slot = nullptr;
    QLabel *cap_hdr = nullptr;
    QTextEdit *desc_edit = nullptr;
    QLabel *cap_small = nullptr;
    QLabel *coord_lbl = nullptr;
    QLabel *caption_counter = nullptr; // "12/50" while the caption is written

    // Shows the characters written out of text_max_len while the caption is written.
    void show_caption_counter(bool on);
    // Code points of the caption, as the limit counts them.
    int caption_length() const;

    // Race data (noterow_race.cpp): its tags under the total km, the danger marks beside it.
    void set_race(const QVariantMap &openrally);
    RaceKmBox *km_box = nullptr;     // holds lbl_prog and lbl_danger
    QLabel *lbl_danger = nullptr;    // "!", "!!", "!!!"; hidden without danger
    RaceTagStrip *tag_strip = nullptr;

Q_SIGNALS:
    // A right click on the row (outside the caption editor): the note's race menu.
    void race_menu_requested(int num, const QPoint &globalPos);

    // The caption was double-clicked: the user wants to write it.
    void caption_double_clicked(int num);
    // A printable key reached the caption after a single click on it: writing starts with it.
    void caption_typed(int num, const QString &text);
    // Return or Esc while writing: the caption is done, as written.
    void caption_finished(int num);
    // A key or a paste was cut because the caption holds text_max_len characters.
    void caption_full(int num);
    // Typed or pasted control characters were left out of the caption.
    void caption_controls_removed(int count);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The row's background (pale yellow when selected) and its bottom border.
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Column A's race widgets, between the total km and the partial (noterow_race.cpp).
    void buildRace(QVBoxLayout *column);
    void fitProg();
    void refitProg(int markWidth);

    // Line breaks to spaces, capitals, at most text_max_len characters; no change notice.
    void limitText();
    // Shrinks the caption's type until the whole caption shows; never cuts it.
    void fitCaption();

    int m_num;
    int m_textMaxLen;
    int m_progPt = 0; // nominal point sizes of the two distances; shrunk only to fit
    int m_parzPt = 0;
    int m_capPt = 0; // nominal header CAP size and the slot it must fit
    int m_capH = 0;
    int m_textPt = 0; // nominal caption size
    ClickHandler m_onClick;
    bool m_selected = false;
    bool m_recent = false;
    bool m_short = false;
    bool m_typingTarget = false; // clicked once: the next printable key starts the caption
};

} // namespace vexa
