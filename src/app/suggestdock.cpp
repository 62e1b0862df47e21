/*
 * Shows suggested notes in a tree, with two spin boxes for the detector's settings, and turns the
 * user's input into signals. A list enters through setSuggestions(), which fills both m_list and
 * the tree; requests leave with the suggestion's track index, not its row, so they do not depend
 * on the order of the list. New settings and new lists set by code are silent, while selectRow()
 * does emit selected() when the selection changes.
 */
#include "app/suggestdock.h"

#include "common/catalogue.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace vexa {

namespace {

QString tr_(const char *key)
{
    return Catalogue::instance().t(QString::fromLatin1(key));
}

} // namespace

SuggestDock::SuggestDock(QWidget *parent) : QDockWidget(parent)
{
    // QMainWindow saves and restores dock positions by object name, so a changed name loses the
    // saved place.
    setObjectName(QStringLiteral("suggestDock"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto *body = new QWidget(this);
    // Wide enough for "TORNANTE SX", its angle and its km side by side.
    body->setMinimumWidth(300);
    auto *column = new QVBoxLayout(body);

    auto *form = new QFormLayout;
    m_angle = new QSpinBox(body);
    m_angle->setRange(5, 180);
    m_angle->setSingleStep(5);
    m_angle->setSuffix(QStringLiteral("°"));
    m_gap = new QSpinBox(body);
    m_gap->setRange(0, 1000);
    m_gap->setSingleStep(10);
    m_gap->setSuffix(QStringLiteral(" m"));
    m_angleLabel = new QLabel(body);
    m_gapLabel = new QLabel(body);
    form->addRow(m_angleLabel, m_angle);
    form->addRow(m_gapLabel, m_gap);
    column->addLayout(form);
    // The starting values come from a default SuggestOptions, so the dock and the detector share
    // one set of defaults.
    setSettings(SuggestOptions{}.minAngleDeg, SuggestOptions{}.minGapM);

    m_count = new QLabel(body);
    column->addWidget(m_count);
    m_tree = new QTreeWidget(body);
    m_tree->setColumnCount(3);
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    column->addWidget(m_tree, 1);

    auto *row1 = new QHBoxLayout;
    m_accept = new QPushButton(body);
    m_reject = new QPushButton(body);
    row1->addWidget(m_accept);
    row1->addWidget(m_reject);
    auto *row2 = new QHBoxLayout;
    m_acceptAll = new QPushButton(body);
    m_rejectAll = new QPushButton(body);
    row2->addWidget(m_acceptAll);
    row2->addWidget(m_rejectAll);
    column->addLayout(row1);
    column->addLayout(row2);
    setWidget(body);

    // settingsChanged() carries no value: a receiver reads minAngle() and minGap().
    connect(m_angle, &QSpinBox::valueChanged, this, &SuggestDock::settingsChanged);
    connect(m_gap, &QSpinBox::valueChanged, this, &SuggestDock::settingsChanged);
    // This also fires when the selection is emptied: the buttons are then updated, but selected()
    // is not emitted.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        updateButtons();
        const int idx = selectedIdx();
        if (idx >= 0) Q_EMIT selected(idx);
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (selectedIdx() >= 0) Q_EMIT acceptRequested(selectedIdx());
    });
    connect(m_accept, &QPushButton::clicked, this, [this] {
        if (selectedIdx() >= 0) Q_EMIT acceptRequested(selectedIdx());
    });
    connect(m_reject, &QPushButton::clicked, this, [this] {
        if (selectedIdx() >= 0) Q_EMIT rejectRequested(selectedIdx());
    });
    connect(m_acceptAll, &QPushButton::clicked, this, &SuggestDock::acceptAllRequested);
    connect(m_rejectAll, &QPushButton::clicked, this, &SuggestDock::rejectAllRequested);
    // Both calls reach widgets created above, so they come last; with m_list still empty, all four
    // buttons start disabled.
    retranslate();
    updateButtons();
}

void SuggestDock::setSuggestions(const QList<NoteSuggestion> &list)
{
    // The selection is remembered by track index because the row may differ in the new list. It
    // must be read before clear() empties the tree.
    const int keep = selectedIdx();
    m_list = list;
    {
        // Without the block, clearing and reselecting would emit selected() as if the user had
        // picked a row. It ends with this scope, and updateButtons() is called below because the
        // selection handler did not run.
        const QSignalBlocker block(m_tree);
        m_tree->clear();
        QList<QTreeWidgetItem *> items;
        items.reserve(list.size());
        for (const NoteSuggestion &s : list) {
            auto *item = new QTreeWidgetItem;
            item->setText(0, s.caption);
            // Rounded to whole degrees, halves away from zero: 87.5 shows as 88° and -87.5 as
            // -88°. The stored suggestion keeps its full value.
            item->setText(1, QString::number(static_cast<int>(std::lround(s.turn_deg))) + QStringLiteral("°"));
            item->setText(2, QString::number(s.km_prog, 'f', 2));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            // The track index travels with the row's first column, where selectedIdx() reads it
            // back.
            item->setData(0, Qt::UserRole, s.idx);
            items.append(item);
        }
        // The items have no parent until this call, which gives them to the tree.
        m_tree->addTopLevelItems(items);
        const int row = rowOf(keep);
        // A suggestion no longer in the list leaves nothing selected, and the single-note buttons
        // go off.
        if (row >= 0) m_tree->setCurrentItem(m_tree->topLevelItem(row));
    }
    m_count->setText(Catalogue::instance().t(QStringLiteral("suggest.count"), {{QStringLiteral("n"), int(list.size())}}));
    updateButtons();
}

// Rows are added in m_list order and no sorting is turned on here, so a position in m_list is also
// the row in the tree. The first match wins if an index occurs twice.
int SuggestDock::rowOf(int idx) const
{
    // Lets setSuggestions() pass on the -1 that selectedIdx() gives for no selection.
    if (idx < 0) return -1;
    for (int r = 0; r < m_list.size(); ++r)
        if (m_list[r].idx == idx) return r;
    return -1;
}

int SuggestDock::selectedIdx() const
{
    // The selection is read rather than the current item, which can remain set after its row is
    // deselected.
    const QList<QTreeWidgetItem *> sel = m_tree->selectedItems();
    return sel.isEmpty() ? -1 : sel.first()->data(0, Qt::UserRole).toInt();
}

void SuggestDock::selectRow(int row)
{
    if (row < 0 || row >= m_tree->topLevelItemCount()) return;
    m_tree->setCurrentItem(m_tree->topLevelItem(row));
}

double SuggestDock::minAngle() const
{
    return m_angle->value();
}

double SuggestDock::minGap() const
{
    return m_gap->value();
}

// Sets both boxes without emitting settingsChanged(), so loading settings does not look like a
// user's edit. Values are rounded, then held to the box's range: an angle of 22.5 becomes 23, one
// of 3 becomes 5, and a gap of 1200 becomes 1000. The getters return these adjusted values.
void SuggestDock::setSettings(double minAngleDeg, double minGapM)
{
    const QSignalBlocker a(m_angle), g(m_gap);
    m_angle->setValue(static_cast<int>(std::lround(minAngleDeg)));
    m_gap->setValue(static_cast<int>(std::lround(minGapM)));
}

void SuggestDock::retranslate()
{
    setWindowTitle(tr_("suggest.dock_title"));
    m_angleLabel->setText(tr_("suggest.min_angle"));
    m_gapLabel->setText(tr_("suggest.min_gap"));
    m_tree->setHeaderLabels({tr_("suggest.col_caption"), tr_("suggest.col_angle"), tr_("suggest.col_km")});
    m_accept->setText(tr_("suggest.accept"));
    m_reject->setText(tr_("suggest.reject"));
    m_acceptAll->setText(tr_("suggest.accept_all"));
    m_rejectAll->setText(tr_("suggest.reject_all"));
    // The number sits inside the translated text, so the whole line is made again from m_list. The
    // captions in the rows stay as they were given.
    m_count->setText(Catalogue::instance().t(QStringLiteral("suggest.count"), {{QStringLiteral("n"), int(m_list.size())}}));
}

void SuggestDock::updateButtons()
{
    const bool one = selectedIdx() >= 0;
    m_accept->setEnabled(one);
    m_reject->setEnabled(one);
    // The "all" buttons depend on the list alone and work without a selection.
    m_acceptAll->setEnabled(!m_list.isEmpty());
    m_rejectAll->setEnabled(!m_list.isEmpty());
}

} // namespace vexa
