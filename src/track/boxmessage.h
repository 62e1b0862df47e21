#pragma once

#include <QString>

namespace vexa {

// A message box as data: the core reports what the editor shows (and vexa-cli prints) without
// depending on the widget library.
struct BoxMessage
{
    enum class Icon
    {
        Information,
        Warning,
        Critical,
        Question
    };

    Icon icon = Icon::Warning;
    QString title;
    QString text;
    QString details; // a long list behind the box's details button; empty when none

    bool isEmpty() const { return title.isEmpty() && text.isEmpty(); }
};

} // namespace vexa
