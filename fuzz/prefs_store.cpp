// The prefs store's file: whatever the file holds, the members that read are
// texts, and what the store writes back reads as exactly those members.
#include "FuzzCheck.hpp"
#include "platform/Prefs.hpp"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const gt::PrefsDocument doc = gt::DecodePrefsDocument(text);
    FUZZ_CHECK(doc.isObject || (doc.values.empty() && doc.droppedKeys.empty()));
    const gt::PrefsDocument back = gt::DecodePrefsDocument(gt::EncodePrefsDocument(doc.values));
    FUZZ_CHECK(back.isObject);
    FUZZ_CHECK(back.droppedKeys.empty());
    FUZZ_CHECK(back.values == doc.values);
    return 0;
}
