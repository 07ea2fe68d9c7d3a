// Feeds arbitrary bytes to the stream reader. Whatever it accepts must write out
// and read back to the same value, and a text it yields must be safe to parse.
#include "models/json_text.hpp"
#include "models/object_stream.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrova::models;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = decode(bytes);
    if (!value) return 0;
    auto again = encode(*value);
    if (!again) std::abort();  // whatever was read within the limits can be written
    auto reread = decode(*again);
    if (!reread) std::abort();
    if (*encode(*reread) != *again) std::abort();  // the writer is deterministic on its own output
    if (value->is_text()) {
        if (auto json = parse_json(value->as_text())) (void)to_json(*json);
    }
    return 0;
}
