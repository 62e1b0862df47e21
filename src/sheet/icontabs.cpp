/*
 * Fills the icon tabs with tiles and turns clicks, drags, paste, rename and delete into placed
 * icons and file changes. A page has to be registered with add_page before its icons can be loaded
 * or pasted. Loading and pasting both build a tile with makeTile and then record its file, name,
 * number and label in _tab_btn_info, from which the other actions work. _tab_selected keeps the
 * current tile of each tab, the one that rename and delete act on. Both maps hold plain pointers,
 * so a tile must leave them before it is destroyed.
 */
#include "sheet/icontabs.h"

#include "common/catalogue.h"
#include "sheet/iconmime.h"

#include "common/dialogs.h"
#include "sheet/flowlayout.h"
#include "sheet/iconlabels.h"
#include "sheet/sheet.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>
#include <QShortcut>
#include <QToolButton>
#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QUrl>

namespace vexa {

namespace {

QString twoDigits(int num)
{
    return QStringLiteral("%1").arg(num, 2, 10, QLatin1Char('0'));
}

// Applies the orientation stored in the file, so a photo taken sideways shows upright. A file that
// cannot be read gives a null image.
QImage readImage(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

// The clipboard's picture: its image data, else its pixmap, else the first local file among
// its addresses that loads as an image. Null when none.
QImage clipboardImage()
{
    const QClipboard *cb = QGuiApplication::clipboard();
    const QMimeData *md = cb ? cb->mimeData() : nullptr;
    if (!md) return {};
    // Data announced as an image may still fail to convert; the search then goes on to the
    // addresses.
    if (md->hasImage()) {
        const QImage image = qvariant_cast<QImage>(md->imageData());
        if (!image.isNull()) return image;
        const QPixmap pixmap = cb->pixmap();
        if (!pixmap.isNull()) return pixmap.toImage();
    }
    if (md->hasUrls()) {
        const QList<QUrl> urls = md->urls();
        for (const QUrl &url : urls) {
            if (!url.isLocalFile()) continue;
            const QImage image = readImage(url.toLocalFile());
            if (!image.isNull()) return image;
        }
    }
    return {};
}

} // namespace

IconTabs::IconTabs(Sheet &sheet, QObject *parent) : QObject(parent), m_sheet(sheet) {}

void IconTabs::set_dialogs(Dialogs *dialogs, QWidget *parent)
{
    m_dialogs = dialogs;
    m_dialogParent = parent;
}

void IconTabs::add_page(QChar prefix, QWidget *content, FlowLayout *flow)
{
    _tab_map.insert(prefix, TabEntry{content, flow, prefix});
}

// Forgets the tiles without deleting them: they are children of their page's content. The
// registered pages stay in _tab_map, and clearing _tabs_loaded lets the next _load_tab_icons fill
// them again.
void IconTabs::reset()
{
    _tabs_loaded.clear();
    _tab_selected.clear();
    _tab_btn_info.clear();
}

// Builds the tile and adds it to the page's flow, but does not record it. The caller must enter it
// in _tab_btn_info; until then a click reports a missing icon and a drag does not start.
QToolButton *IconTabs::makeTile(QChar prefix, const QPixmap &picture, int width, const QString &tooltip)
{
    const TabEntry entry = _tab_map.value(prefix);
    auto *tile = new QToolButton(entry.content);
    tile->setAutoRaise(true);
    tile->setToolTip(tooltip);
    tile->setIcon(QIcon(picture));
    tile->setIconSize(QSize(width, ICON_TILE_H));
    tile->setFixedSize(width + 4, ICON_TILE_H + 4);
    tile->setStyleSheet(TILE_STYLE);
    QAbstractButton *button = tile;
    connect(tile, &QToolButton::clicked, this, [this, prefix, button] {
        _select_tab_icon(prefix, button);
        _on_tab_icon_click(prefix, button);
    });
    // Routes the tile's mouse events through eventFilter, which starts the drags.
    tile->installEventFilter(this);
    if (entry.flow) entry.flow->addWidget(tile);
    return tile;
}

// The event filter knows the tile but not its tab, so each tab's records are tried in turn.
std::optional<IconTile> IconTabs::tile_payload(QAbstractButton *tile) const
{
    for (auto it = _tab_btn_info.constBegin(); it != _tab_btn_info.constEnd(); ++it) {
        const auto found = it->constFind(tile);
        if (found == it->constEnd()) continue;
        return IconTile{found->value(QStringLiteral("file")).toString(),
                        found->value(QStringLiteral("label")).toString()};
    }
    return std::nullopt;
}

// Starts a drag once the pointer has moved far enough with the left button held. Presses and short
// moves are noted or ignored but passed on, so the button still works as a button.
bool IconTabs::eventFilter(QObject *watched, QEvent *event)
{
    auto *tile = qobject_cast<QToolButton *>(watched);
    if (!tile) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        // In the tile's own coordinates, as are the later moves. One field serves all tiles
        // because the left button is held on one at a time.
        if (press->button() == Qt::LeftButton) m_pressAt = press->position().toPoint();
    } else if (event->type() == QEvent::MouseMove) {
        auto *move = static_cast<QMouseEvent *>(event);
        // The distance is across plus down: with a threshold of 10, a move of 6 and 3 makes 9 and
        // remains a click.
        if (!(move->buttons() & Qt::LeftButton) ||
            (move->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        const std::optional<IconTile> payload = tile_payload(tile);
        if (!payload) return false;
        auto *drag = new QDrag(tile);
        drag->setMimeData(icon_tile_mime(*payload));
        drag->setPixmap(tile->icon().pixmap(tile->iconSize()));
        drag->setHotSpot(QPoint(tile->iconSize().width() / 2, tile->iconSize().height() / 2));
        // The press began a drag, not a click: the tile must not place the icon as well.
        tile->setDown(false);
        // exec runs an event loop until the drop, during which the tile may be destroyed; the
        // guarded pointer turns null in that case.
        QPointer<QToolButton> alive(tile);
        drag->exec(Qt::CopyAction);
        if (alive) alive->setDown(false);
        return true;
    }
    return false;
}

void IconTabs::_load_tab_icons(QChar prefix)
{
    // An unregistered prefix is not marked as loaded, so it can still be loaded after add_page.
    if (_tabs_loaded.contains(prefix) || !_tab_map.contains(prefix)) return;
    const QList<IconFile> files = m_library.tab_files(prefix);
    for (const IconFile &f : files) {
        const QImage image = readImage(f.file);
        if (image.isNull()) continue; // unreadable files are left out
        // Only the displayed size is worked out here; the pixmap keeps the image's own resolution.
        // An image of 200 × 100 is shown 70 px wide.
        const int width = icon_tile_width(image.size());
        QToolButton *tile =
            makeTile(prefix, QPixmap::fromImage(image), width,
                     icon_tooltip_in(prefix, f.num, f.label, Catalogue::instance().lang()));
        _tab_btn_info[prefix].insert(tile, QVariantMap{{QStringLiteral("file"), f.file},
                                                       {QStringLiteral("name"), f.name},
                                                       {QStringLiteral("num"), f.num},
                                                       {QStringLiteral("label"), f.label}});
    }
    // Set even when the tab has no files, so an empty tab is not read from disk again before
    // reset.
    _tabs_loaded.insert(prefix);
}

// Works from the stored label, not from the tooltip on show, so repeated language changes do not
// translate a translation.
void IconTabs::retranslate()
{
    const QString lang = Catalogue::instance().lang();
    for (auto tab = _tab_btn_info.constBegin(); tab != _tab_btn_info.constEnd(); ++tab)
        for (auto it = tab->constBegin(); it != tab->constEnd(); ++it)
            it.key()->setToolTip(icon_tooltip_in(tab.key(), it->value(QStringLiteral("num")).toInt(),
                                                 it->value(QStringLiteral("label")).toString(), lang));
}

// Keeps at most one tile per tab highlighted. The previous pointer is dereferenced, so a deleted
// tile must be out of _tab_selected by then, as _on_tab_delete sees to. A null tile clears the
// selection.
void IconTabs::_select_tab_icon(QChar prefix, QAbstractButton *tile)
{
    QAbstractButton *previous = _tab_selected.value(prefix, nullptr);
    if (previous == tile) return;
    if (previous) previous->setStyleSheet(TILE_STYLE);
    if (tile) tile->setStyleSheet(TILE_SELECTED_STYLE);
    _tab_selected.insert(prefix, tile);
}

void IconTabs::_on_tab_icon_click(QChar prefix, QAbstractButton *tile)
{
    // An unknown prefix gives an empty hash, so it ends in the same message as an unknown tile.
    const auto info = _tab_btn_info.value(prefix);
    const auto it = info.constFind(tile);
    if (it == info.constEnd()) {
        Q_EMIT statusMessage(QStringLiteral("Icona non trovata."), 1500);
        return;
    }
    m_sheet._place_icon(it->value(QStringLiteral("file")).toString(),
                        it->value(QStringLiteral("label")).toString());
}

void IconTabs::_init_tab_shortcuts(QChar prefix, QWidget *content)
{
    // Window shortcuts on the page's content: only the shown tab's page is visible, so only
    // its shortcuts fire; a focused text field that takes the key itself gets it first.
    auto add = [this, content](const QKeySequence &keys, void (IconTabs::*command)(QChar), QChar prefix) {
        auto *shortcut = new QShortcut(keys, content);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, command, prefix] { (this->*command)(prefix); });
    };
    // The platform may bind several key combinations to Paste; each gets its own shortcut. The
    // shortcuts are children of the content and go with the page.
    for (const QKeySequence &keys : QKeySequence::keyBindings(QKeySequence::Paste))
        add(keys, &IconTabs::_on_tab_paste, prefix);
    add(QKeySequence(Qt::Key_F2), &IconTabs::_on_tab_rename, prefix);
    add(QKeySequence(Qt::CTRL | Qt::Key_Delete), &IconTabs::_on_tab_delete, prefix);
}

// Without a dialogs object the text is dropped silently.
void IconTabs::message(const QString &title, const QString &text, bool warning)
{
    if (!m_dialogs) return;
    m_dialogs->message(m_dialogParent, warning ? QMessageBox::Warning : QMessageBox::Information, title,
                       text);
}

// Saves the clipboard picture as a PNG in the user folder and then shows it as a tile. The file is
// written first, so a failed save leaves no tile behind.
void IconTabs::_on_tab_paste(QChar prefix)
{
    if (!_tab_map.contains(prefix)) return;
    const QString title = QStringLiteral("Incolla icona");
    ensure_user_icons();
    const QImage image = clipboardImage();
    if (image.isNull()) {
        message(title, QStringLiteral("Il clipboard non contiene un’immagine valida."));
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    if (pixmap.isNull()) {
        message(title, QStringLiteral("Immagine non valida."));
        return;
    }
    // The tile-sized picture is what gets stored, not the original: 800 × 400 is saved as 70 × 35.
    const QImage scaled = scale_to_tile(pixmap.toImage());
    const QString folder = user_icons_dir();
    // Only the user folder is counted, so the number may equal that of a shipped icon.
    const int num = next_paste_number(folder, prefix);
    const QString path = paste_file_path(folder, prefix, num);
    if (const std::optional<QString> failure = save_icon_png(path, scaled)) {
        message(title, *failure, true);
        return;
    }
    const QString label = QStringLiteral("icona");
    QToolButton *tile =
        makeTile(prefix, QPixmap::fromImage(scaled), scaled.width(), icon_tooltip(prefix, num, label));
    tile->setObjectName(QStringLiteral("icon_") + prefix + twoDigits(num) + QStringLiteral("_icona"));
    _tab_btn_info[prefix].insert(tile, QVariantMap{{QStringLiteral("file"), path},
                                                   {QStringLiteral("name"), QFileInfo(path).fileName()},
                                                   {QStringLiteral("num"), num},
                                                   {QStringLiteral("label"), label}});
    // Selected at once, so that F2 or Ctrl+Delete acts on the icon just pasted.
    _select_tab_icon(prefix, tile);
}

// Renames the selected tile's file and then brings the record, the tooltip and the placed icons
// into line. The number stays the same, and the tile keeps its position on the page although its
// label may now sort elsewhere.
void IconTabs::_on_tab_rename(QChar prefix)
{
    QAbstractButton *tile = _tab_selected.value(prefix, nullptr);
    if (!tile || !_tab_btn_info.value(prefix).contains(tile) || !m_dialogs) return;
    // A copy, since the records may change while the box is open.
    const QVariantMap before = _tab_btn_info.value(prefix).value(tile);
    const std::optional<QString> typed =
        m_dialogs->text(m_dialogParent, QStringLiteral("Rinomina icona"), QStringLiteral("Nuovo nome:"),
                        QLineEdit::Normal, before.value(QStringLiteral("label")).toString());
    // The box runs an event loop: the tile must still be there.
    if (!typed || !_tab_btn_info.value(prefix).contains(tile)) return;
    const QString label = normalise_icon_label(*typed);
    const QString oldPath = before.value(QStringLiteral("file")).toString();
    const int num = before.value(QStringLiteral("num")).toInt();
    const std::optional<QString> newPath = renamed_icon_path(oldPath, num, label);
    // An icon that is not a PNG, or a rename that fails, ends here with the record still naming
    // the old file.
    if (!newPath || !rename_icon_file(oldPath, *newPath)) return;
    QVariantMap &record = _tab_btn_info[prefix][tile];
    record.insert(QStringLiteral("file"), *newPath);
    record.insert(QStringLiteral("name"), QFileInfo(*newPath).fileName());
    record.insert(QStringLiteral("label"), label);
    tile->setToolTip(icon_tooltip(prefix, num, label));
    // Icons already placed from this file would otherwise lose their picture.
    m_sheet.follow_renamed_icon(oldPath, *newPath);
}

void IconTabs::_on_tab_delete(QChar prefix)
{
    QAbstractButton *tile = _tab_selected.value(prefix, nullptr);
    if (!tile || !_tab_btn_info.value(prefix).contains(tile)) return;
    // Read before the record is removed below.
    const QString file = _tab_btn_info[prefix].value(tile).value(QStringLiteral("file")).toString();
    if (QFileInfo::exists(file)) QFile::remove(file); // a failure still removes the tile
    if (FlowLayout *flow = _tab_map.value(prefix).flow) flow->removeWidget(tile);
    tile->hide();
    // Deletion waits for the event loop, so events still under way for the tile do not meet a
    // destroyed object. Hiding it makes it vanish at once.
    tile->deleteLater();
    // Both maps must let go of the pointer now: retranslate and _select_tab_icon would otherwise
    // use it after the tile is gone.
    _tab_btn_info[prefix].remove(tile);
    _tab_selected.remove(prefix);
    Q_EMIT statusMessage(QString(prefix) + QStringLiteral(": icona eliminata"), 2000);
}

// Goes through the flow rather than _tab_btn_info, because a hash has no order and the flow holds
// the tiles in the order they were added.
QList<QAbstractButton *> IconTabs::tiles(QChar prefix) const
{
    QList<QAbstractButton *> out;
    const FlowLayout *flow = _tab_map.value(prefix).flow;
    if (!flow) return out;
    for (int i = 0; i < flow->count(); ++i)
        if (auto *b = qobject_cast<QAbstractButton *>(flow->itemAt(i)->widget())) out << b;
    return out;
}

} // namespace vexa
