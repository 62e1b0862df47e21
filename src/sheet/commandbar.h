#pragma once

#include "sheet/buttonsconfig.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QHBoxLayout;
class QToolButton;

namespace vexa {

class Sheet;

// The row of picture buttons under the sheet. Each button shows its `on` picture while held
// and runs its command when released; the commands act on the sheet's selection.
class CommandBar : public QObject
{
    Q_OBJECT
public:
    explicit CommandBar(Sheet &sheet, QObject *parent = nullptr);

    // Adds one button per entry of `layout` to `row`, in that order; bar_height is the
    // height of the bar and of every button.
    void build(QHBoxLayout *row, const QList<BarButtonSpec> &layout, int bar_height);

    // Command key → button, and the keys in bar order.
    const QMap<QString, QToolButton *> &buttons() const { return m_buttons; }
    const QStringList &keys() const { return m_order; }

    // Runs the command of one key; a key without a command shows itself in the status line.
    void _on_toolbar_click(const QString &key);

Q_SIGNALS:
    // A text for the action form of the status line.
    void actionStatus(const QString &text);

private:
    Sheet &m_sheet;
    QMap<QString, QToolButton *> m_buttons;
    QStringList m_order;
};

} // namespace vexa
