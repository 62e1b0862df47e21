#pragma once

#include "common/jsonbounded.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexa {

// Streaming reader of a roadbook document. The elements of the top-level `track` array, which
// hold nearly all of a large document, become positions as they are read instead of a tree of
// a million small objects; everything else is kept as a tree, built without copies. A parse
// error, or nesting deeper than JSON_MAX_DEPTH, leaves `error` set. A point whose latitude or
// longitude is outside ±90/±180 has no usable position, as in a GPX file.
class RoadbookSax : public nlohmann::json_sax<nlohmann::ordered_json>
{
public:
    using Json = nlohmann::ordered_json;

    // A usable `track` element.
    struct Position
    {
        double lat = 0.0;
        double lon = 0.0;
    };

    Json root;                                  // the document without its `track` member
    bool trackIsArray = false;                  // the last `track` member was an array
    // The usable elements of that array in order; those without a usable position are left
    // out as they are read, so a file of empty elements costs nothing. Chunked, so a growing
    // track is never copied whole.
    std::deque<Position> track;
    std::optional<std::string> error;
    bool numberOverflow = false; // the error is a number beyond a double (read again filtered)

    // When `note` is set, the elements of the root's `notes` array are handed to it one by one,
    // each as soon as it is read, and the array stays out of `root`: a large document never
    // holds the tree of all its notes. `notesBegin` runs at every `notes` member of the root,
    // as a repeated member replaces the earlier one.
    std::function<void(Json &&)> note;
    std::function<void()> notesBegin;

    bool null() override;
    bool boolean(bool val) override;
    bool number_integer(number_integer_t val) override;
    bool number_unsigned(number_unsigned_t val) override;
    bool number_float(number_float_t val, const string_t &s) override;
    bool string(string_t &val) override;
    bool binary(binary_t &val) override;
    bool start_object(std::size_t elements) override;
    bool key(string_t &val) override;
    bool end_object() override;
    bool start_array(std::size_t elements) override;
    bool end_array() override;
    bool parse_error(std::size_t position, const std::string &last_token,
                     const nlohmann::detail::exception &ex) override;

private:
    // A member of a track element: absent, null, a usable number, or anything else.
    struct Slot
    {
        enum State
        {
            Absent,
            Null,
            Number,
            Unreadable
        } state = Absent;
        double value = 0.0;
    };
    enum class Mode
    {
        Tree,
        TrackArray,
        TrackElement,
        NotesArray // inside the root's `notes`, elements built in the tree and handed out
    };

    bool inTree() const { return (m_mode == Mode::Tree || m_mode == Mode::NotesArray) && m_skip == 0; }
    void put(Json &&value);    // a value of the tree
    void settleRoot();
    bool value(const Slot &s); // any scalar, routed by mode
    bool startContainer(bool object);
    bool endContainer();
    void skip(Mode after);  // ignore the container just opened, then go on in `after`
    bool takeTrackScalar(); // the root's `track` is a scalar: no points
    Slot *elementSlot();

    JsonTreeBuilder m_tree;
    int m_depth = 0;
    Mode m_mode = Mode::Tree;
    bool m_nextIsTrack = false; // the key just read is the root's `track`
    bool m_nextIsNotes = false; // the key just read is the root's `notes`, handed out
    int m_notesBase = 0;        // the tree's depth at the notes array
    int m_skip = 0;             // depth inside a container being ignored
    Mode m_afterSkip = Mode::Tree;
    Slot m_lat, m_lon, m_lng;
    std::string m_elementKey;
};

} // namespace vexa
