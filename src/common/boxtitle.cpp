#include "common/boxtitle.h"

#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace vexa {

namespace {

// The title bar's icon, close/maximise/minimise buttons and their spacing, in pixels, taken at
// their widest among the usual desktops.
constexpr int TITLE_BAR_DECORATION_PX = 170;

} // namespace

int title_bar_width(const QString &title, const QFont &font)
{
    // Title bars use a bold font, a little larger than the dialog's text on most desktops.
    QFont bold(font);
    bold.setBold(true);
    if (bold.pointSizeF() > 0) bold.setPointSizeF(bold.pointSizeF() * 1.1);
    return QFontMetrics(bold).horizontalAdvance(title) + TITLE_BAR_DECORATION_PX;
}

void fit_title(QMessageBox &box)
{
    // A message box fixes its own size from its layout when shown, so the room goes into the
    // layout: a spacer across the whole grid as wide as the title bar needs.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    const int need = title_bar_width(box.windowTitle(), box.font());
    if (!grid) {
        box.setMinimumWidth(need);
        return;
    }
    grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  qMax(1, grid->columnCount()));
}

void fit_title(QDialog &dialog)
{
    if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
        fit_title(*box);
        return;
    }
    const int need = title_bar_width(dialog.windowTitle(), dialog.font());
    if (dialog.minimumWidth() < need) dialog.setMinimumWidth(need);
    // A dialog whose layout sets its minimum size gets the room in the layout. Some build their
    // layout only when first measured.
    (void)dialog.sizeHint();
    if (QLayout *layout = dialog.layout())
        layout->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
}

bool title_fits(const QWidget &window)
{
    return window.width() >= title_bar_width(window.windowTitle(), window.font());
}

} // namespace vexa
