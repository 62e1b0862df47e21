#pragma once

#include "sheet/iconlibrary.h"
#include "sheet/iconmime.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

#include <optional>

class QAbstractButton;
class QPixmap;
class QToolButton;
class QWidget;

namespace vexa {

class Dialogs;
class FlowLayout;
class Sheet;

// The five icon tabs' tiles: built lazily from the icon library, one tab at a time; a click
// places the tile's icon on the note to act on; paste, rename and delete manage the files.
// The window builds the tab pages and hands each one over with add_page.
class IconTabs : public QObject
{
    Q_OBJECT
public:
    struct TabEntry
    {
        QWidget *content = nullptr;
        FlowLayout *flow = nullptr;
        QChar prefix;
    };

    inline static const QString TILE_STYLE = QStringLiteral("QToolButton { border: 0; padding: 0 2px; }");
    inline static const QString TILE_SELECTED_STYLE =
        QStringLiteral("QToolButton { border: 2px solid #f2c94c; border-radius: 4px; padding: 0 0px; }");

    explicit IconTabs(Sheet &sheet, QObject *parent = nullptr);

    // The folders the tabs list, in precedence order; pasted icons go to the user folder.
    void set_library(const IconLibrary &library) { m_library = library; }
    const IconLibrary &library() const { return m_library; }
    // Where the paste and rename boxes go.
    void set_dialogs(Dialogs *dialogs, QWidget *parent);

    void add_page(QChar prefix, QWidget *content, FlowLayout *flow);
    // Forgets every tile (the pages are being built afresh).
    void reset();

    void _load_tab_icons(QChar prefix);
    void _on_tab_icon_click(QChar prefix, QAbstractButton *tile);
    void _select_tab_icon(QChar prefix, QAbstractButton *tile);
    void _init_tab_shortcuts(QChar prefix, QWidget *content);
    void _on_tab_paste(QChar prefix);
    void _on_tab_rename(QChar prefix);
    void _on_tab_delete(QChar prefix);

    // Tooltips follow the interface language (the labels are Italian file names).
    void retranslate();
    // What a drag of `tile` carries: its image and label; nullopt for no tile of these tabs.
    std::optional<IconTile> tile_payload(QAbstractButton *tile) const;

    // The tiles of a tab in layout order (tests, screenshots).
    QList<QAbstractButton *> tiles(QChar prefix) const;

    QMap<QChar, TabEntry> _tab_map;
    QSet<QChar> _tabs_loaded;
    QMap<QChar, QAbstractButton *> _tab_selected;                     // prefix → selected tile
    QMap<QChar, QHash<QAbstractButton *, QVariantMap>> _tab_btn_info; // prefix → tile → record

Q_SIGNALS:
    void statusMessage(const QString &text, int timeoutMs);

protected:
    // Tiles are drag sources: a drag started on one carries its icon to a tulip.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *makeTile(QChar prefix, const QPixmap &picture, int width, const QString &tooltip);
    void message(const QString &title, const QString &text, bool warning = false);

    Sheet &m_sheet;
    IconLibrary m_library;
    Dialogs *m_dialogs = nullptr;
    QPointer<QWidget> m_dialogParent;
    QPoint m_pressAt; // where the left button went down on a tile
};

} // namespace vexa
