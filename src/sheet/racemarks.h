#pragma once

// The race data as a note row shows it in column A: the waypoint and zone tags in their printed
// colours, and the danger marks "!", "!!", "!!!" beside the total km (level 2 underlines the
// total in red, level 3 frames it).

#include "track/racedata.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace vexa {

// The total km and its danger mark, painted with the level's red underline or frame.
class RaceKmBox : public QWidget
{
    Q_OBJECT
public:
    explicit RaceKmBox(QWidget *parent = nullptr);
    QHBoxLayout *row() const { return m_row; }
    void set_level(int level);
    int level() const { return m_level; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row = nullptr;
    int m_level = 0;
};

// The tags, left to right, wrapping onto further lines.
class RaceTagStrip : public QWidget
{
    Q_OBJECT
public:
    explicit RaceTagStrip(QWidget *parent = nullptr);
    void set_tags(const QList<RaceTag> &tags);
    const QList<RaceTag> &tags() const { return m_tags; }
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<RaceTag> m_tags;
};

// "!" repeated `level` times; empty for 0.
QString race_danger_text(int level);

} // namespace vexa
