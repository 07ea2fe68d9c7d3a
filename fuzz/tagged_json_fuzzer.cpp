// Feeds arbitrary text to the catalogue tool's reader of tagged JSON, as `make` takes
// it. Whatever it accepts must be written as a catalogue, and its tagged form must
// print to a text that reads back to the same catalogue value.
#include "models/json_text.hpp"
#include "models/object_stream.hpp"
#include "tagged_json.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrova;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto json = models::parse_json(text);
    if (!json) return 0;
    auto value = tools::from_tagged(*json);
    if (!value) return 0;
    // Compared as streams: the writer is deterministic and sees a NaN as the same NaN.
    auto stream = models::encode(*value);
    if (!stream) std::abort();
    auto tagged = tools::to_tagged(*value);
    if (!tagged) std::abort();
    auto printed = models::to_json(*tagged, 2);
    if (!printed) std::abort();
    auto reread = models::parse_json(*printed);
    if (!reread) std::abort();
    auto again = tools::from_tagged(*reread);
    if (!again) std::abort();
    auto again_stream = models::encode(*again);
    if (!again_stream || *again_stream != *stream) std::abort();
    // The stream reader takes back what was made.
    auto decoded = models::decode(*stream);
    if (!decoded || *models::encode(*decoded) != *stream) std::abort();
    return 0;
}
