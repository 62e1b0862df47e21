#pragma once

#include <QChar>
#include <QString>

// The shipped icons carry Italian labels in their file names; tooltips show them in the
// interface language through a table kept as data (resources/i18n/icon_labels.json).
namespace vexa {

// `label` in `lang` ("es", "en"); Italian, and any label the table does not know (a user's
// own icon), come back unchanged. Compared in lower case, "_" counting as a blank.
QString icon_label_in(const QString &label, const QString &lang);
// The tile tooltip with the label in `lang`: "T12 · right bend".
QString icon_tooltip_in(QChar prefix, int num, const QString &label, const QString &lang);

} // namespace vexa
