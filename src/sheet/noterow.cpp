#include "sheet/noterow.h"

#include "common/catalogue.h"
#include "common/drawabletext.h"
#include "common/sheetformat.h"
#include "sheet/noterow_caption.h"
#include "sheet/vectorcanvas.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

// Looks. Only the number box keeps a style sheet (its rounded border and padding); the other
// looks are palettes and the row's own painting. A style sheet on a row or column would put
// every widget of the row under the style sheet style, and polishing those is most of the cost
// of building a sheet of hundreds of rows.
const QString kNumNormal =
    QStringLiteral("QLabel { border:1px solid #444; border-radius:4px; padding:2px 6px; }");
const QString kNumRecent = QStringLiteral("QLabel { border:2px solid #ff9800; border-radius:4px; "
                                          "padding:2px 6px; background:#fff3e0; color:#e65100; }");
const QColor kRowBorder(0xbd, 0xbd, 0xbd);
const QColor kRowSelected(0xff, 0xf9, 0xc4);
const QColor kColShort(0xe3, 0xf2, 0xfd);
const QColor kSeparator(0xdd, 0xdd, 0xdd);
const QColor kRule(0x22, 0x22, 0x22);
const QColor kCapHeader(0xe6, 0x00, 0x00);

// A plain background of one colour.
void fillWith(QWidget *w, const QColor &colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QFont rowFont(int pointSize, QFont::Weight weight = QFont::Normal)
{
    QFont f; // the toolkit's default family
    f.setPointSize(pointSize);
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Column A's inner width (120 px less its margins), and what the number box leaves the partial.
constexpr int kColAInnerW = 120 - 8 - 8;
constexpr int kPartialW = kColAInnerW - 54 - 6;

// Shows `text` at the largest point size up to `nominal` (at least 8) at which it fits `width`:
// at the nominal sizes the column is too narrow for a partial like "0.00" or a cumulative
// distance past 100 km, which would otherwise be cut off.
void setFittedText(QLabel *label, const QString &text, int nominal, QFont::Weight weight, int width)
{
    int size = nominal;
    QFont f = rowFont(size, weight);
    while (size > 8 && QFontMetrics(f).horizontalAdvance(text) > width)
        f = rowFont(--size, weight);
    if (label->font() != f)
        label->setFont(f);
    label->setText(text);
}

QFrame *line(QWidget *parent, bool vertical, const QColor &colour)
{
    auto *f = new QFrame(parent);
    if (vertical)
        f->setFixedWidth(1);
    else
        f->setFixedHeight(1);
    fillWith(f, colour);
    return f;
}

} // namespace

NoteRow::NoteRow(int num, double km_prog, double km_parz, const NoteFonts &fonts, const NoteSizes &sizes,
                 ClickHandler on_click_column_A, QWidget *parent)
    : QFrame(parent), m_num(num), m_textMaxLen(fonts.text_max_len), m_onClick(std::move(on_click_column_A))
{
    setObjectName(QStringLiteral("note-row"));
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(sizes.note_h); // the highlight and bottom border are painted (paintEvent)
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 1);
    row->setSpacing(0);

    // Column A: distances and number; a press anywhere on it selects the note on the map.
    colA = new QFrame(this);
    colA->setObjectName(QStringLiteral("col-a"));
    colA->setFixedWidth(120);
    QPalette shortPal = colA->palette();
    shortPal.setColor(QPalette::Window, kColShort); // shown only as a short partial
    colA->setPalette(shortPal);
    colA->installEventFilter(this);
    auto *a = new QVBoxLayout(colA);
    a->setContentsMargins(8, 6, 8, 6);
    a->setSpacing(0);
    m_progPt = fonts.prog;
    m_parzPt = fonts.parz;
    lbl_prog = new QLabel(colA);
    lbl_prog->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setFittedText(lbl_prog, fixed_text(km_prog, 2), m_progPt, QFont::Bold, kColAInnerW);
    buildRace(a);
    auto *bottomA = new QHBoxLayout;
    bottomA->setSpacing(6);
    lbl_parz = new QLabel(colA);
    lbl_parz->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    setFittedText(lbl_parz, fixed_text(km_parz, 2), m_parzPt, QFont::Normal, kPartialW);
    bottomA->addWidget(lbl_parz, 1);
    box_num = new QLabel(QString::number(num), colA);
    box_num->setAlignment(Qt::AlignCenter);
    box_num->setFont(rowFont(fonts.num, QFont::DemiBold));
    box_num->setFixedWidth(54);
    box_num->setStyleSheet(kNumNormal);
    bottomA->addWidget(box_num);
    a->addLayout(bottomA);
    row->addWidget(colA);

    sep1 = line(this, true, kSeparator);
    row->addWidget(sep1);
    canvasB = new VectorCanvas(this);
    canvasB->setFixedWidth(220);
    row->addWidget(canvasB);
    sep2 = line(this, true, kSeparator);
    row->addWidget(sep2);

    // Column C: header CAP, caption, rule, small CAP and coordinates. It and everything in it
    // are transparent, so the row's highlight shows through (the caption editor too).
    colC = new QFrame(this);
    colC->setMinimumWidth(260);
    auto *c = new QVBoxLayout(colC);
    c->setContentsMargins(10, 6, 10, 6);
    c->setSpacing(4);
    cap_slot = new QFrame(colC);
    cap_slot->setFixedHeight(fonts.cap_hdr_h); // kept when the header is hidden
    auto *slot = new QHBoxLayout(cap_slot);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    cap_hdr = new QLabel(cap_slot);
    cap_hdr->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette red = cap_hdr->palette();
    red.setColor(QPalette::WindowText, kCapHeader);
    red.setColor(QPalette::Text, kCapHeader);
    cap_hdr->setPalette(red);
    m_capPt = std::max(8, int(round_half_even(fonts.prog * fonts.cap_hdr_scale)));
    m_capH = fonts.cap_hdr_h;
    cap_hdr->setFont(rowFont(m_capPt, QFont::Bold));
    cap_hdr->hide();
    slot->addWidget(cap_hdr);
    c->addWidget(cap_slot);

    desc_edit = new QTextEdit(colC);
    desc_edit->setObjectName(QStringLiteral("DescEdit"));
    desc_edit->setAcceptRichText(false);
    desc_edit->setReadOnly(true);
    desc_edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    desc_edit->setLineWrapMode(QTextEdit::WidgetWidth);
    desc_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    desc_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    desc_edit->setFrameShape(QFrame::NoFrame);
    QPalette clear = desc_edit->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    desc_edit->setPalette(clear);
    desc_edit->viewport()->setAutoFillBackground(false);
    QTextOption option = desc_edit->document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter); // kept by every setPlainText
    desc_edit->document()->setDefaultTextOption(option);
    m_textPt = std::max(CAPTION_MIN_PT, fonts.parz - 2);
    const QFont textFont = rowFont(m_textPt);
    desc_edit->setFont(textFont);
    desc_edit->document()->setDefaultFont(textFont);
    new UndrawableCharacters(desc_edit->document());
    desc_edit->setFixedHeight(std::max(fonts.text_min_h, 2 * QFontMetrics(textFont).lineSpacing() + 8));
    connect(desc_edit, &QTextEdit::textChanged, this, &NoteRow::limitText);
    desc_edit->installEventFilter(this);
    desc_edit->viewport()->installEventFilter(this);
    c->addWidget(desc_edit);

    c->addWidget(line(colC, false, kRule));
    auto *bottomC = new QHBoxLayout;
    bottomC->setSpacing(12);
    cap_small = new QLabel(QStringLiteral("60") + QChar(0x00BA), colC);
    cap_small->setFont(rowFont(std::max(9, fonts.cap_btm - 3)));
    bottomC->addWidget(cap_small);
    bottomC->addStretch(1);
    caption_counter = new QLabel(colC);
    caption_counter->setObjectName(QStringLiteral("caption-counter"));
    caption_counter->setFont(rowFont(std::max(9, fonts.coord_btm - 4)));
    caption_counter->hide();
    bottomC->addWidget(caption_counter);
    bottomC->addStretch(1);
    coord_lbl = new QLabel(coordinates_placeholder(), colC);
    coord_lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    coord_lbl->setFont(rowFont(std::max(9, fonts.coord_btm - 4)));
    bottomC->addWidget(coord_lbl);
    c->addLayout(bottomC);
    row->addWidget(colC, 1);
}

void NoteRow::reuse(int num, double km_prog, double km_parz, const QString &caption)
{
    m_num = num;
    setFittedText(lbl_prog, fixed_text(km_prog, 2), m_progPt, QFont::Bold, kColAInnerW);
    fitProg();
    setFittedText(lbl_parz, fixed_text(km_parz, 2), m_parzPt, QFont::Normal, kPartialW);
    box_num->setText(QString::number(num));
    set_selected(false);
    set_recent(false);
    set_short(false);
    desc_edit->clearFocus();
    desc_edit->setReadOnly(true);
    m_typingTarget = false;
    show_caption_counter(false);
    const QString shown = one_line_text(caption, m_textMaxLen, true);
    if (desc_edit->toPlainText() != shown) {
        const QSignalBlocker quiet(desc_edit);
        desc_edit->setPlainText(shown);
    } else {
        // As after setPlainText: nothing typed for the previous note can be undone into this one.
        desc_edit->document()->clearUndoRedoStacks();
        desc_edit->moveCursor(QTextCursor::Start);
    }
    fitCaption();
    canvasB->clearFocus();
    canvasB->reset();
}

double NoteRow::caption_width()
{
    // Column C at its least width, less its margins and the editor's document margins.
    return 260 - 10 - 10 - 2 * 4;
}

int NoteRow::caption_lines(const QString &text, int pointSize, double width)
{
    if (text.isEmpty()) return 1;
    QTextLayout layout(text, rowFont(pointSize));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

int NoteRow::caption_point_size(const QString &text, int nominal, double width)
{
    // Most captions fit one line at the nominal size; only long ones are laid out.
    if (QFontMetricsF(rowFont(nominal)).horizontalAdvance(text) <= width) return nominal;
    for (int size = nominal; size > CAPTION_MIN_PT; --size)
        if (caption_lines(text, size, width) <= 2) return size;
    return CAPTION_MIN_PT;
}

void NoteRow::fitCaption()
{
    const int size = caption_point_size(desc_edit->toPlainText(), m_textPt, caption_width());
    if (desc_edit->font().pointSize() == size) return;
    const QFont f = rowFont(size);
    desc_edit->setFont(f);
    desc_edit->document()->setDefaultFont(f);
    // The room taken back from each hidden box depends on the size.
    auto *hidden = desc_edit->document()->findChild<UndrawableCharacters *>();
    if (hidden && !undrawable_ranges(desc_edit->toPlainText(), f).isEmpty()) hidden->rehighlight();
}

void NoteRow::set_selected(bool on)
{
    if (m_selected == on) return;
    m_selected = on;
    update();
}

// The style sheet is set only on a change: each set re-polishes the box.
void NoteRow::set_recent(bool on)
{
    const QString &sheet = on ? kNumRecent : kNumNormal;
    m_recent = on;
    if (box_num->styleSheet() != sheet) box_num->setStyleSheet(sheet);
}

void NoteRow::set_short(bool on)
{
    m_short = on;
    colA->setAutoFillBackground(on);
}

// As the row's style sheet "#note-row { border-bottom:1px solid #bdbdbd; }" drew it: the toolkit
// paints a frame's style sheet border only together with a background, so a plain row shows no
// bottom line and a selected one shows the yellow background with its line.
void NoteRow::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!m_selected) return;
    QPainter p(this);
    p.fillRect(rect(), kRowSelected);
    p.fillRect(QRect(0, height() - 1, width(), 1), kRowBorder);
}

void NoteRow::set_cap_header(const QString &text)
{
    // Column C is at least 260 px wide, less its margins; the slot is the height to fit.
    constexpr int kCapWidth = 260 - 10 - 10;
    int size = m_capPt;
    QFont f = rowFont(size, QFont::Bold);
    const auto fits = [&](const QFont &font) {
        const QFontMetrics m(font);
        return m.horizontalAdvance(text) <= kCapWidth && m.height() <= m_capH;
    };
    while (size > 8 && !fits(f))
        f = rowFont(--size, QFont::Bold);
    if (cap_hdr->font() != f) cap_hdr->setFont(f);
    cap_hdr->setText(text);
}

int NoteRow::caption_length() const
{
    return int(desc_edit->toPlainText().toUcs4().size());
}

void NoteRow::show_caption_counter(bool on)
{
    if (on)
        caption_counter->setText(t(QStringLiteral("caption.counter"),
                                   {{QStringLiteral("n"), caption_length()}, {QStringLiteral("max"), m_textMaxLen}}));
    caption_counter->setVisible(on);
}

namespace {

// A key that writes a character, not a shortcut.
bool printable(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = key->text();
    return mods == Qt::NoModifier && !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

bool NoteRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == colA && event->type() == QEvent::MouseButtonPress) {
        // The number column gives the one-key commands back from a caption clicked before.
        if (desc_edit->hasFocus() && desc_edit->isReadOnly()) desc_edit->clearFocus();
        if (m_onClick) m_onClick(m_num);
    }
    if (desc_edit && (watched == desc_edit->viewport() || watched == desc_edit)) {
        if (event->type() == QEvent::MouseButtonDblClick && desc_edit->isReadOnly()) {
            Q_EMIT caption_double_clicked(m_num);
            return true;
        }
        // A single click makes the caption the typing target, until the focus leaves it.
        if (event->type() == QEvent::MouseButtonPress && desc_edit->isReadOnly()) {
            desc_edit->setFocus(Qt::MouseFocusReason);
            m_typingTarget = true;
        }
        if (event->type() == QEvent::FocusOut && watched == desc_edit) m_typingTarget = false;
        const bool targeted = m_typingTarget && desc_edit->isReadOnly();
        if (event->type() == QEvent::ShortcutOverride && targeted &&
            printable(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (desc_edit->isReadOnly()) {
                if (targeted && printable(key)) {
                    m_typingTarget = false;
                    Q_EMIT caption_typed(m_num, key->text());
                    return true;
                }
            } else {
                const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
                if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                     key->key() == Qt::Key_Escape) && mods == Qt::NoModifier) {
                    Q_EMIT caption_finished(m_num);
                    return true;
                }
            }
        }
        // While a caption is written every plain key is text: none runs a one-key command.
        if (event->type() == QEvent::ShortcutOverride && !desc_edit->isReadOnly()) {
            auto *key = static_cast<QKeyEvent *>(event);
            const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
            if (mods == Qt::NoModifier) {
                event->accept();
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void NoteRow::limitText()
{
    const QString current = desc_edit->toPlainText();
    int removed = 0;
    caption_without_controls(current, &removed);
    const QString limited = one_line_text(current, m_textMaxLen, true);
    // A key or a paste the limit stopped, while the user writes: say so.
    if (!desc_edit->isReadOnly() && m_textMaxLen >= 0 &&
        one_line_text(current, -1, false).toUcs4().size() > m_textMaxLen)
        Q_EMIT caption_full(m_num);
    if (limited == current) {
        fitCaption();
        if (!desc_edit->isReadOnly()) show_caption_counter(true);
        return;
    }
    const int pos = desc_edit->textCursor().position();
    {
        const QSignalBlocker quiet(desc_edit);
        desc_edit->setPlainText(limited);
    }
    QTextCursor cursor = desc_edit->textCursor();
    cursor.setPosition(pos <= limited.size() ? pos : int(limited.size()));
    desc_edit->setTextCursor(cursor);
    fitCaption();
    if (!desc_edit->isReadOnly()) show_caption_counter(true);
    if (removed > 0) Q_EMIT caption_controls_removed(removed);
}

} // namespace vexa
