#pragma once

#include "track/notesuggest.h"

#include <QDockWidget>
#include <QList>

class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace vexa {

// The dock of the suggested notes: the settings of the detector, the list (caption, angle, km)
// and the review buttons. It shows what it is given and says what the user asked; the window
// does the editing.
class SuggestDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit SuggestDock(QWidget *parent = nullptr);

    void setSuggestions(const QList<NoteSuggestion> &list);
    const QList<NoteSuggestion> &suggestions() const { return m_list; }
    // The row of the suggestion at track index idx, or -1.
    int rowOf(int idx) const;
    // The selected suggestion's track index, or -1.
    int selectedIdx() const;
    void selectRow(int row);

    double minAngle() const;
    double minGap() const;
    void setSettings(double minAngleDeg, double minGapM);

    void retranslate();

    QTreeWidget *list() const { return m_tree; }
    QSpinBox *angleBox() const { return m_angle; }
    QSpinBox *gapBox() const { return m_gap; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *rejectButton() const { return m_reject; }
    QPushButton *acceptAllButton() const { return m_acceptAll; }
    QPushButton *rejectAllButton() const { return m_rejectAll; }

Q_SIGNALS:
    void settingsChanged();
    void selected(int idx);
    void acceptRequested(int idx);
    void rejectRequested(int idx);
    void acceptAllRequested();
    void rejectAllRequested();

private:
    void updateButtons();

    QList<NoteSuggestion> m_list;
    QSpinBox *m_angle = nullptr;
    QSpinBox *m_gap = nullptr;
    QLabel *m_angleLabel = nullptr;
    QLabel *m_gapLabel = nullptr;
    QLabel *m_count = nullptr;
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_accept = nullptr;
    QPushButton *m_reject = nullptr;
    QPushButton *m_acceptAll = nullptr;
    QPushButton *m_rejectAll = nullptr;
};

} // namespace vexa
