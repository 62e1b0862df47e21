/*
 * Builds the tool buttons of the bar from their specs and runs the matching sheet command when one
 * is released. build() connects each button to _on_toolbar_click(), which picks the Sheet call by
 * key. Commands go straight to the sheet, and a text goes out through actionStatus() when a
 * deletion reports false or a key has no command. The sheet is held by reference, so it must
 * outlive the bar.
 */
#include "sheet/commandbar.h"

#include "sheet/sheet.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>

namespace vexa {

CommandBar::CommandBar(Sheet &sheet, QObject *parent) : QObject(parent), m_sheet(sheet) {}

void CommandBar::build(QHBoxLayout *row, const QList<BarButtonSpec> &layout, int bar_height)
{
    // The picture box follows the bar's height but has a floor. A height of 50 gives 110 by 44,
    // while 26 would give 57 by 20 and is raised to 60 by 24.
    const QSize pictureBox(std::max(60, int(2.2 * bar_height)), std::max(24, bar_height - 6));
    for (const BarButtonSpec &spec : layout) {
        // `row` may be null: the button is then created without a parent and still registered
        // under its key.
        auto *button = new QToolButton(row ? row->parentWidget() : nullptr);
        button->setObjectName(spec.key);
        button->setAutoRaise(true);
        button->setToolTip(spec.tooltip);
        button->setFixedHeight(bar_height);
        button->setIconSize(pictureBox);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setCheckable(false);
        button->setStyleSheet(QStringLiteral("QToolButton { border:0; padding:0 4px; }"));
        // A picture that does not load leaves the button blank but working.
        const QIcon off(QPixmap(spec.off));
        const QIcon on(QPixmap(spec.on));
        button->setIcon(off);
        connect(button, &QToolButton::pressed, button, [button, on] { button->setIcon(on); });
        // Released rather than clicked: dragging off the held button still runs it.
        const QString key = spec.key;
        // The icon and key are captured by value because `spec` is gone when the signal fires. The
        // resting picture is put back before the command runs.
        connect(button, &QToolButton::released, this, [this, button, off, key] {
            button->setIcon(off);
            _on_toolbar_click(key);
        });
        if (row) row->addWidget(button);
        // When a key comes again, the newer button takes its place in the map and the key moves to
        // the end, so `m_order` holds each key once.
        if (m_buttons.contains(key)) m_order.removeAll(key);
        m_buttons.insert(key, button);
        m_order.append(key);
    }
}

void CommandBar::_on_toolbar_click(const QString &key)
{
    static const QMap<QString, int> roadTypes{
        {QStringLiteral("highway_road_type"), 1},
        {QStringLiteral("asphalt_road_type"), 2},
        {QStringLiteral("dirt_track_road_type"), 3},
        {QStringLiteral("off_road_type"), 4},
    };
    if (key == QLatin1String("porta_sotto_push_button")) {
        m_sheet.flip_selected_icon();
    } else if (key == QLatin1String("delete_push_button")) {
        // A false result sends the key itself as the status text.
        if (!m_sheet.delete_selected()) Q_EMIT actionStatus(key);
    } else if (roadTypes.contains(key)) {
        m_sheet.road_type_command(roadTypes.value(key));
    } else if (key == QLatin1String("bivio_push_button")) {
        m_sheet.add_junction();
    } else if (key == QLatin1String("cap_push_button")) {
        m_sheet.toggle_cap();
    } else if (key == QLatin1String("text_push_button")) {
        m_sheet.edit_text_command();
    } else if (key == QLatin1String("reset_arrows_push_button")) {
        m_sheet.reset_arrows();
    } else {
        Q_EMIT actionStatus(key);
    }
}

} // namespace vexa
