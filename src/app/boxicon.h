#pragma once

#include "track/boxmessage.h"

#include <QMessageBox>

namespace vexa {

// The toolkit's icon for a box the core describes.
inline QMessageBox::Icon boxIcon(BoxMessage::Icon icon)
{
    switch (icon) {
    case BoxMessage::Icon::Information:
        return QMessageBox::Information;
    case BoxMessage::Icon::Warning:
        return QMessageBox::Warning;
    case BoxMessage::Icon::Critical:
        return QMessageBox::Critical;
    case BoxMessage::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace vexa
