// Feeds arbitrary text to the JSON reader and, as a tree file, to the tree document's
// load. A text that parses prints back, plainly and pretty-printed, to texts that
// parse to the same value; a tree file that loads saves to one that loads the same.
#include "fuzz_folder.hpp"
#include "models/json_text.hpp"
#include "models/object_stream.hpp"
#include "models/tree_document.hpp"

#include <spdlog/spdlog.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace kestrova::models;

void check_prints_back(const Value& value) {
    for (const int indent : {0, 2}) {
        auto printed = to_json(value, indent);
        if (!printed) std::abort();  // whatever was read within the limits can be written
        auto again = parse_json(*printed);
        if (!again || !(*again == value)) std::abort();
    }
}

bool same_document(const BaseData& a, const BaseData& b) {
    return a.cur_id == b.cur_id && a.name_cur == b.name_cur && a.name_par == b.name_par && *a.data == *b.data &&
           a.url == b.url;
}

void check_tree_file(std::string_view text) {
    static const std::string folder = kestrova::fuzz::fresh_folder("tree_document").string();
    const std::string file = folder + "/my_lesson.m";
    const std::string saved = folder + "/saved.m";
    if (!write_stream_file(file, Value(std::string(text)))) std::abort();
    BaseData document;
    if (!document.load(file)) return;
    // The look-ups walk whatever the file held.
    (void)document.id_url_dict();
    (void)document.id_name_dict();
    (void)document.id_par_dict();
    if (!document.save(saved)) std::abort();
    BaseData again;
    if (!again.load(saved) || !same_document(document, again)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (spdlog::set_level(spdlog::level::off), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = parse_json(text);
    if (!value) return 0;
    check_prints_back(*value);
    check_tree_file(text);
    return 0;
}
