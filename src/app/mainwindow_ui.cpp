// The main window's widget tree: map on the left, the right panel with header, note list,
// command bar and icon tabs; and the header logo.
#include "app/mainwindow.h"

#include "common/appsettings.h"
#include "common/catalogue.h"
#include "common/dialogs.h"
#include "sheet/flowlayout.h"
#include "sheet/sheetheader.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QPalette>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace vexa {

namespace {

QString tabStyleSheet(const QString &hilite)
{
    const QString selected = hilite == QLatin1String("white") ? QStringLiteral("#ffffff")
                                                              : QStringLiteral("rgba(255, 230, 120, 0.35)");
    return QStringLiteral(
               "QTabWidget::pane { background: #f3f3f3; border: none;"
               " border-top: 1px solid #bcbcbc; top: -1px; }"
               "QTabBar::tab { background: #e9e9e9; border: 1px solid #bcbcbc; border-bottom: none;"
               " border-top-left-radius: 8px; border-top-right-radius: 8px;"
               " padding: 6px 12px; margin-right: 6px; }"
               "QTabBar::tab:selected { background: ") %
           selected %
           QStringLiteral("; font-weight: 600; }"
                          "QTabBar::tab:!selected:hover { background: #f2f2f2; }");
}

} // namespace

void MainWindow::_build_central()
{
    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // 8. The web view, then the map page, then the right panel.
    web = new QWebEngineView(central);
    web->setMinimumWidth(220);
    web->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    web->setContextMenuPolicy(Qt::NoContextMenu);
    row->addWidget(web, 2);
    if (m_options.loadMap) _load_map_page();

    right = new QWidget(central);
    right->setObjectName(QStringLiteral("RightPanel"));
    // White by palette, not a style sheet: a style sheet here would put every sheet row under
    // the style-sheet machinery and triple the time a large sheet takes to build.
    {
        QPalette pal = right->palette();
        pal.setColor(QPalette::Window, QColor(0xff, 0xff, 0xff));
        right->setPalette(pal);
        right->setAutoFillBackground(true);
    }
    // 602 px is the narrowest a note row gets; the sheet's vertical scroll bar comes on top, or
    // it would cut the coordinates off every row once the sheet scrolls.
    right->setMinimumWidth(602 + right->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    right->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addWidget(right, 1);
    setCentralWidget(central);

    // 9. Presses over the sheet and the logo's resizes are seen application-wide.
    qApp->installEventFilter(this);

    // 10.-12.
    _build_header(column);
    _build_note_list(column);
    _build_bottom(column);
}

void MainWindow::_build_header(QVBoxLayout *column)
{
    static_assert(KM_FONT_PT == SheetHeader::KM_FONT_PT && NOTE_FONT_PT == SheetHeader::NOTE_FONT_PT &&
                  LABEL_FONT_PT == SheetHeader::LABEL_FONT_PT);
    // The block is the one the print without a window builds; the window keeps its parts
    // under its own names.
    auto *block = new SheetHeader(height(), right);
    header = block;
    upper_header = block->upper_header;
    lbl_km_caption = block->lbl_km_caption;
    lbl_km = block->lbl_km;
    lbl_note_caption = block->lbl_note_caption;
    lbl_note = block->lbl_note;
    logo_box = block->logo_box;
    logo = block->logo;
    title_frame = block->title_frame;
    title_edit = block->title_edit;
    titolo_roadbook = title_edit;

    // The default logo; a missing file or one that is no image leaves the box blank.
    default_logo_path = defaultLogoPath(programDir());
    logo_path = default_logo_path;
    logo_pix = QPixmap();
    if (!logo_pix.load(default_logo_path)) logo_pix = QPixmap();
    _fit_logo();

    column->addWidget(header);
}

void MainWindow::_build_note_list(QVBoxLayout *column)
{
    const NoteList list = build_note_list(right);
    note_scroll = list.scroll;
    note_root = list.root;
    note_v = list.rows;
    column->addWidget(note_scroll, 1);
}

void MainWindow::_build_bottom(QVBoxLayout *column)
{
    bottom_fixed = new QFrame(right);
    bottom_fixed->setObjectName(QStringLiteral("BottomFixed"));
    bottom_fixed->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bottom_fixed->setStyleSheet(
        QStringLiteral("QFrame#BottomFixed { background: #f3f3f3; border-top: 1px solid #bcbcbc; }"));
    auto *bv = new QVBoxLayout(bottom_fixed);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(0);

    buttons_bar = new QFrame(bottom_fixed);
    buttons_bar->setObjectName(QStringLiteral("ButtonsBar"));
    buttons_bar->setStyleSheet(
        QStringLiteral("QFrame#ButtonsBar { background: #f3f3f3; border-top: 1px solid #bcbcbc; }"));
    buttons_bar->setFixedHeight(H_BAR);
    buttons_row = new QHBoxLayout(buttons_bar);
    buttons_row->setContentsMargins(6, 0, 6, 0);
    buttons_row->setSpacing(6);
    _make_toolbar_from_config(buttons_row);
    _apply_tooltips();
    buttons_row->addStretch();
    bv->addWidget(buttons_bar);

    _build_icon_tabs(bv);
    column->addWidget(bottom_fixed, 0);
}

void MainWindow::_build_icon_tabs(QVBoxLayout *column)
{
    _connect_icon_tabs();
    tabs = new QTabWidget(bottom_fixed);
    tabs->setFixedHeight(H_TABS);
    tabs->setStyleSheet(tabStyleSheet(TAB_HILITE));
    column->addWidget(tabs);

    for (const QChar prefix : TAB_PREFIXES) {
        auto *scroll = new QScrollArea(tabs);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto *content = new QWidget(scroll);
        const int sp = TAB_ICON_SP_BY_TAB.value(prefix, TAB_ICON_SP);
        auto *flow = new FlowLayout(sp, sp, 6);
        content->setLayout(flow);
        scroll->setWidget(content);
        // The tab pane's own colour shows through the page.
        scroll->viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        const int idx = tabs->addTab(scroll, t(Catalogue::tabKeys().value(prefix)));
        _tabs_idx.insert(prefix, idx);
        _idx_to_tab_prefix.insert(idx, prefix);
        icon_tabs->add_page(prefix, content, flow);
        _init_tab_shortcuts(prefix, content);
    }

    icon_tabs->reset();
    _load_tab_icons(QLatin1Char('t'));
    // Connected only now: adding the first tab made it current, and 't' is already loaded.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
        const auto it = _idx_to_tab_prefix.constFind(index);
        if (it != _idx_to_tab_prefix.constEnd()) _load_tab_icons(*it);
    });
}

void MainWindow::cambia_logo()
{
    const QString current = logo_path.isEmpty() ? default_logo_path : logo_path;
    const QString chosen =
        dialogs().openFileName(this, QStringLiteral("Scegli logo"), QFileInfo(current).absolutePath(),
                               QStringLiteral("Immagini (*.png *.jpg *.jpeg)"));
    if (chosen.isEmpty()) return;
    _set_logo_from_path(chosen);
}

bool MainWindow::_set_logo_from_path(const QString &path)
{
    if (path.trimmed().isEmpty()) return false;
    QPixmap pix;
    if (!pix.load(path) || pix.isNull()) return false;
    document->setLogoPath(path);
    logo_pix = pix;
    _fit_logo();
    return true;
}

void MainWindow::_fit_logo()
{
    if (!logo || logo_pix.isNull()) return;
    // Always from the full-size image, so repeated resizing never degrades it.
    const int h = qMax(1, logo->height());
    logo->setPixmap(logo_pix.scaledToHeight(h, Qt::SmoothTransformation));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (logo && watched == logo && event->type() == QEvent::Resize) _fit_logo();
    if (_sheet_event_filter(watched, event)) return true;
    // The logo is in the right panel: its press clears the sheet's selections first, as any
    // press there does, then chooses a new logo.
    if (logo && watched == logo && event->type() == QEvent::MouseButtonPress) {
        cambia_logo();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vexa
