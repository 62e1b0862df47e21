/*
 * Takes the JSON parser's events one by one and splits a roadbook as it streams past. Elements of
 * the root's `track` array become positions, elements of its `notes` array go to the `note`
 * callback as they complete, and the rest is built into a tree that ends up in `root`. A key in
 * the root object arms a flag, and the value or container that follows consumes it. The mode says
 * which part is open, while a skip count swallows containers nobody wants. Returning false from a
 * handler stops the parse.
 */
#include "files/roadbooksax.h"

#include "common/coordformat.h"

#include <QString>

#include <cmath>

namespace vexa {

void RoadbookSax::settleRoot()
{
    // Depth 0 after a value means the document's outermost value is complete, be it a container or
    // a lone scalar.
    if (m_tree.depth() == 0) root = m_tree.take();
}

void RoadbookSax::put(Json &&v)
{
    m_nextIsNotes = false; // a `notes` that is not an array stays in the tree
    if (m_mode == Mode::NotesArray && m_tree.depth() == m_notesBase) {
        note(std::move(v)); // an element that is not a container
        return;
    }
    m_tree.value(std::move(v));
    settleRoot();
}

RoadbookSax::Slot *RoadbookSax::elementSlot()
{
    if (m_elementKey == "lat") return &m_lat;
    if (m_elementKey == "lon") return &m_lon;
    if (m_elementKey == "lng") return &m_lng;
    return nullptr;
}

void RoadbookSax::skip(Mode after)
{
    m_afterSkip = after;
    // Counts the container just opened; nested ones raise it and ends lower it, so `"lat": [1,
    // [2]]` goes 1, 2, 1, 0 and then the mode `after` resumes.
    m_skip = 1;
}

bool RoadbookSax::takeTrackScalar()
{
    if (!m_nextIsTrack) return false;
    m_nextIsTrack = false;
    trackIsArray = false;
    // A repeated `track` replaces the earlier one, so points already collected go even when the
    // new value is a scalar.
    track.clear();
    return true;
}

bool RoadbookSax::value(const Slot &s)
{
    if (m_skip > 0) return true;
    if (m_mode == Mode::TrackArray) {
        // an element that is not an object has no position
    } else if (m_mode == Mode::TrackElement) {
        if (Slot *slot = elementSlot()) *slot = s; // a repeated key: the later value wins, as in a tree
    }
    return true;
}

bool RoadbookSax::null()
{
    if (inTree()) {
        if (!takeTrackScalar()) put(nullptr);
        return true;
    }
    return value({Slot::Null, 0.0});
}

bool RoadbookSax::boolean(bool val)
{
    if (inTree()) {
        if (!takeTrackScalar()) put(val);
        return true;
    }
    return value({Slot::Unreadable, 0.0});
}

bool RoadbookSax::number_integer(number_integer_t val)
{
    if (inTree()) {
        if (!takeTrackScalar()) put(val);
        return true;
    }
    return value({Slot::Number, static_cast<double>(val)});
}

bool RoadbookSax::number_unsigned(number_unsigned_t val)
{
    if (inTree()) {
        if (!takeTrackScalar()) put(val);
        return true;
    }
    return value({Slot::Number, static_cast<double>(val)});
}

bool RoadbookSax::number_float(number_float_t val, const string_t &)
{
    if (inTree()) {
        if (!takeTrackScalar()) put(val);
        return true;
    }
    return value({std::isfinite(val) ? Slot::Number : Slot::Unreadable, val});
}

bool RoadbookSax::string(string_t &val)
{
    if (inTree()) {
        if (!takeTrackScalar()) put(std::move(val));
        return true;
    }
    if (m_skip > 0) return true;
    // Numbers written as text count as numbers.
    bool ok = false;
    // " 45.5 " gives 45.5; empty text or "45,5" is Unreadable, not Null, so such a `lon` does not
    // fall back to `lng`.
    const double d = QString::fromStdString(val).trimmed().toDouble(&ok);
    return value({ok && std::isfinite(d) ? Slot::Number : Slot::Unreadable, d});
}

bool RoadbookSax::binary(binary_t &)
{
    return true; // JSON text holds no binary values
}

bool RoadbookSax::startContainer(bool object)
{
    // Counted before the skip check, so nesting inside ignored containers is limited too.
    if (++m_depth > JSON_MAX_DEPTH) {
        error = json_too_deep_text().toStdString();
        return false;
    }
    if (m_skip > 0) {
        ++m_skip;
        return true;
    }
    switch (m_mode) {
    case Mode::TrackArray:
        if (object) {
            m_mode = Mode::TrackElement;
            m_lat = m_lon = m_lng = Slot{};
            m_elementKey.clear();
        } else {
            skip(Mode::TrackArray);
        }
        return true;
    case Mode::TrackElement:
        // A container is no coordinate; marking the slot also overrides a number an earlier
        // duplicate key left there.
        if (Slot *slot = elementSlot()) *slot = {Slot::Unreadable, 0.0};
        skip(Mode::TrackElement);
        return true;
    case Mode::Tree:
    case Mode::NotesArray:
        break;
    }
    if (m_nextIsNotes) {
        m_nextIsNotes = false;
        if (!object) {
            m_mode = Mode::NotesArray;
            m_notesBase = m_tree.depth();
            return true;
        }
    }
    if (m_nextIsTrack) {
        m_nextIsTrack = false;
        track.clear();
        trackIsArray = !object;
        if (object)
            skip(Mode::Tree); // a `track` that is an object holds no points
        else
            m_mode = Mode::TrackArray;
        return true;
    }
    m_tree.begin(object);
    return true;
}

bool RoadbookSax::endContainer()
{
    --m_depth;
    if (m_skip > 0) {
        if (--m_skip == 0) m_mode = m_afterSkip;
        return true;
    }
    switch (m_mode) {
    case Mode::TrackElement: {
        // `lng` stands in only when `lon` is missing or null: with `"lon": null, "lng": 9` the
        // point gets 9, with `"lon": "x", "lng": 9` it is dropped.
        const Slot &lon = (m_lon.state == Slot::Absent || m_lon.state == Slot::Null) ? m_lng : m_lon;
        if (m_lat.state == Slot::Number && lon.state == Slot::Number && std::abs(m_lat.value) <= 90.0 &&
            std::abs(lon.value) <= 180.0)
            track.push_back(Position{m_lat.value, read_longitude(lon.value)});
        m_mode = Mode::TrackArray;
        return true;
    }
    case Mode::TrackArray:
        m_mode = Mode::Tree;
        return true;
    case Mode::NotesArray:
        if (m_tree.depth() == m_notesBase) {
            m_mode = Mode::Tree; // the array itself ends
        } else if (m_tree.depth() == m_notesBase + 1) {
            // Back at one level above the base, a whole element has closed; it is handed over here
            // instead of joining the tree.
            note(m_tree.finish());
        } else {
            m_tree.end();
        }
        return true;
    case Mode::Tree:
        m_tree.end();
        settleRoot();
        return true;
    }
    return true;
}

bool RoadbookSax::start_object(std::size_t)
{
    return startContainer(true);
}

bool RoadbookSax::key(string_t &val)
{
    if (m_skip > 0) return true;
    if (m_mode == Mode::TrackElement) {
        m_elementKey = val;
        return true;
    }
    // Depth 1 is directly inside the root object, so a `track` key nested deeper, as in a note, is
    // ordinary data.
    m_nextIsTrack = m_tree.depth() == 1 && val == "track";
    m_nextIsNotes = note && m_mode == Mode::Tree && m_tree.depth() == 1 && val == "notes";
    // Called on the key, before the value is known, so a repeated `notes` discards the notes
    // collected so far whatever it holds.
    if (m_nextIsNotes && notesBegin) notesBegin();
    m_tree.key(std::move(val));
    return true;
}

bool RoadbookSax::end_object()
{
    return endContainer();
}

bool RoadbookSax::start_array(std::size_t)
{
    return startContainer(false);
}

bool RoadbookSax::end_array()
{
    return endContainer();
}

bool RoadbookSax::parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &ex)
{
    if (!error) error = ex.what();
    // Tells the reader that a number too large for a double ended the parse, which it answers with
    // a second pass that turns such numbers into null.
    numberOverflow = json_number_overflow(ex);
    return false;
}

} // namespace vexa
