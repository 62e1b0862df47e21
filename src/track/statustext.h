#pragma once

#include <QString>

namespace vexa {

// The status line's action form: "<source> — <points> punti — <action>", the source shown as
// "—" when there is none. The editor's status line and vexa-cli print the same text.
QString action_status_text(const QString &nome_file_gpx, int num_punti, const QString &azione);

} // namespace vexa
