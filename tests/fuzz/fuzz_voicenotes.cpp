// Voice-note list JSON on arbitrary bytes: read or refused with its reason, never a crash.
#include "fuzzsupport.h"

#include "recorder/voicenotelist.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    vexa_fuzz_init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const vexa::VoiceNoteList list =
        vexa::parse_voice_note_list(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (list.status == vexa::VoiceNoteList::Status::Unreadable && list.error.isEmpty()) __builtin_trap();
    return 0;
}
