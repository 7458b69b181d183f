// libFuzzer target: hostile stored settings files into PrefsStore::Parse. Anything it accepts must be written
// back by Serialize into a text that parses again and is then written back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/prefs/PrefsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using engine::PrefsStore;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::Result<PrefsStore::Values> values = PrefsStore::Parse(text);
    if (!values.ok()) return 0;
    // Texts that are not valid UTF-8 are saved with replacement characters, so the first save may change them;
    // from then on a save must reproduce itself exactly.
    const std::string saved = PrefsStore::Serialize(*values);
    engine::Result<PrefsStore::Values> again = PrefsStore::Parse(saved);
    if (!again.ok()) std::abort();
    if (PrefsStore::Serialize(*again) != saved) std::abort();
    return 0;
}
