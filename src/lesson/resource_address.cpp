#include "lesson/resource_address.hpp"

#include "http/static_path.hpp"
#include "models/tree_lookup.hpp"
#include "models/tree_walk.hpp"

#include <spdlog/spdlog.h>

namespace kestrova::lesson {
namespace {

// What a browser sends percent-encoded rather than refusing: the address checked is
// then the address requested.
bool browser_encodes(unsigned char c) {
    return c >= 0x80 || std::string_view(" \"<>^`{|}").find(static_cast<char>(c)) != std::string_view::npos;
}

// A browser drops tabs and line breaks from an address and reads a backslash as a
// slash: "/resources/.\t./x" would climb once they are gone.
bool browser_rewrites(unsigned char c) { return c < 0x20 || c == 0x7f || c == '\\'; }

}  // namespace

std::optional<std::string> resource_address_path(std::string_view url) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string path;
    path.reserve(url.size());
    for (const char letter : url) {
        const auto c = static_cast<unsigned char>(letter);
        if (browser_rewrites(c)) return std::nullopt;
        if (!browser_encodes(c)) {
            path += letter;
            continue;
        }
        path += '%';
        path += hex[c >> 4];
        path += hex[c & 0xF];
    }
    if (!http::path_below_prefix("/resources", path)) return std::nullopt;
    return path;
}

std::size_t report_refused_resource_items(const models::List& lesson_nodes) {
    std::size_t refused = 0;
    models::walk_tree(lesson_nodes, [&refused](const models::Mapping& node) {
        if (models::node_text(node, "type") == "resource" && !resource_address_path(models::node_text(node, "url")))
            ++refused;
    });
    // Neither the addresses nor the ids: both are someone else's text, and one line
    // each would let a file fill the log.
    if (refused > 0)
        spdlog::warn("Ресурсов урока с адресом вне папки ресурсов: {}; они показываются как отсутствующие", refused);
    return refused;
}

}  // namespace kestrova::lesson
