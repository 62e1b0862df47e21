/*
 * Builds the header widgets once, in the constructor, and afterwards changes only the texts and
 * the logo's pixmap through the setters. Child widgets hang on Qt parents, so deleting the header
 * deletes them all. The logo can be fitted sensibly only once the layout has given its label a
 * height. The two free functions belong to the list below the header: one builds the empty scroll
 * area, the other reads back the rows that were put into its layout.
 */
#include "sheet/sheetheader.h"

#include "common/catalogue.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vexa {

namespace {

// Hinting is off so that glyph shapes do not snap to the pixel grid.
QFont headerFont(int pointSize)
{
    QFont f(QStringLiteral("Segoe UI"), pointSize);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace

SheetHeader::SheetHeader(int windowHeight, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("HeaderBlock"));
    setFrameShape(QFrame::NoFrame);
    // The selector names this frame only; without it the rule would also reach the child frames.
    // It must match the object name set above.
    setStyleSheet(QStringLiteral("QFrame#HeaderBlock { border: none; background: transparent; }"));
    // Multiplying comes first because this is integer arithmetic: 26 / 100 alone would be 0. A
    // window height of 1080 gives 280 here and 54 for the title frame.
    setFixedHeight(windowHeight * 26 / 100);
    auto *hv = new QVBoxLayout(this);
    hv->setContentsMargins(4, 4, 4, 4);
    hv->setSpacing(5);

    upper_header = new QWidget(this);
    auto *uh = new QHBoxLayout(upper_header);
    uh->setContentsMargins(0, 0, 0, 0);
    uh->setSpacing(0);

    auto *info = new QWidget(upper_header);
    info->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *iv = new QVBoxLayout(info);
    iv->setContentsMargins(0, 0, 0, 0);
    // The captions are the same in every language.
    lbl_km_caption = new QLabel(QStringLiteral("Km Totali:"), info);
    lbl_km_caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbl_km_caption->setFont(headerFont(LABEL_FONT_PT));
    lbl_km = new QLabel(QStringLiteral("0.00"), info);
    lbl_km->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbl_km->setFont(headerFont(KM_FONT_PT));
    lbl_note_caption = new QLabel(QStringLiteral("Note:"), info);
    lbl_note_caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    lbl_note_caption->setFont(headerFont(LABEL_FONT_PT));
    lbl_note = new QLabel(QStringLiteral("0"), info);
    lbl_note->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    lbl_note->setFont(headerFont(NOTE_FONT_PT));
    iv->addWidget(lbl_km_caption);
    iv->addWidget(lbl_km);
    iv->addStretch();
    iv->addWidget(lbl_note_caption);
    iv->addWidget(lbl_note);
    // Stretch 1 here against 2 for the logo box shares out the width left beside the 2 px
    // separator.
    uh->addWidget(info, 1);

    auto *separator = new QFrame(upper_header);
    separator->setFixedWidth(2);
    separator->setStyleSheet(QStringLiteral("background: #000000;"));
    uh->addWidget(separator);

    logo_box = new QFrame(upper_header);
    logo_box->setStyleSheet(QStringLiteral("background: #ffffff;"));
    auto *lv = new QVBoxLayout(logo_box);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    logo = new QLabel(logo_box);
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("background: #ffffff; border: none; margin: 0px; padding: 0px;"));
    logo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The label must not stretch the pixmap itself, or the proportions kept by fit_logo() would be
    // lost.
    logo->setScaledContents(false);
    lv->addWidget(logo, 1);
    uh->addWidget(logo_box, 2);
    // This part has no fixed height and takes what the title frame leaves: at window height 1080,
    // 280 - 8 (margins) - 5 (spacing) - 54 = 213.
    hv->addWidget(upper_header);

    title_frame = new QFrame(this);
    title_frame->setObjectName(QStringLiteral("TitleFrame"));
    title_frame->setStyleSheet(
        QStringLiteral("QFrame#TitleFrame { border: 1px solid black; background: #ffffff; }"));
    title_frame->setFixedHeight(windowHeight * 5 / 100);
    auto *tv = new QVBoxLayout(title_frame);
    tv->setContentsMargins(6, 3, 6, 3);
    tv->setSpacing(0);
    title_edit = new QLineEdit(title_frame);
    title_edit->setObjectName(QStringLiteral("titolo_roadbook"));
    title_edit->setAlignment(Qt::AlignCenter);
    title_edit->setStyleSheet(
        QStringLiteral("border: none; background: transparent; font-weight: bold; font-size: 18pt;"));
    title_edit->setFixedHeight(TITLE_H);
    title_edit->setPlaceholderText(t(QStringLiteral("ui.title_placeholder")));
    tv->addWidget(title_edit);
    hv->addWidget(title_frame);
}

// Always two decimals and a point, whatever the locale: 12.5 shows as "12.50".
void SheetHeader::set_km(double km)
{
    lbl_km->setText(QString::number(km, 'f', 2));
}

void SheetHeader::set_note_count(int notes)
{
    lbl_note->setText(QString::number(notes));
}

void SheetHeader::fit_logo(const QPixmap &full)
{
    if (full.isNull()) return;
    // A label without a height yet still asks for 1 px, since scaling to 0 would give a null
    // pixmap. The width follows the height: 400 × 200 at height 100 becomes 200 × 100.
    const int h = qMax(1, logo->height());
    logo->setPixmap(full.scaledToHeight(h, Qt::SmoothTransformation));
}

NoteList build_note_list(QWidget *parent)
{
    NoteList list;
    list.scroll = new QScrollArea(parent);
    list.scroll->setFrameShape(QFrame::NoFrame);
    list.scroll->setWidgetResizable(true);
    list.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.root = new QWidget(list.scroll);
    list.rows = new QVBoxLayout(list.root);
    list.rows->setContentsMargins(0, 0, 0, 0);
    list.rows->setSpacing(0);
    // The root needs its layout before it is handed over, or rows added later would not show.
    list.scroll->setWidget(list.root);
    list.scroll->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget(), which switches the content's background filling on.
    list.root->setAutoFillBackground(false);
    return list;
}

// A null layout gives an empty list. isHidden() looks at a row's own hidden flag, so rows still
// count while their window is off screen, when isVisible() would be false.
QList<QWidget *> shown_rows(const QVBoxLayout *rows)
{
    QList<QWidget *> out;
    if (!rows) return out;
    for (int i = 0; i < rows->count(); ++i) {
        QWidget *row = rows->itemAt(i)->widget();
        if (row && !row->isHidden()) out.append(row);
    }
    return out;
}

} // namespace vexa
