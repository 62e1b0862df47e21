#pragma once

// A note's race data in the roadbook document: the `openrally` member of its record in `notes`.

#include "track/racedata.h"

#include <QVariant>
#include <QVariantMap>

#include <nlohmann/json.hpp>

namespace vexa {

// The member as written: the known elements in the schema's order, then the others as held.
nlohmann::ordered_json race_to_json(const QVariantMap &openrally);

// The member as read: members that break their rule go to `dropped`; when the member is not an
// object at all it is dropped whole (named "openrally").
QVariantMap race_from_json(const nlohmann::ordered_json &member, QList<RaceInvalidMember> &dropped);

// JSON values and record values, both ways (objects to maps, arrays to lists, null to null).
QVariant json_to_variant(const nlohmann::ordered_json &value);
nlohmann::ordered_json variant_to_json(const QVariant &value);

} // namespace vexa
