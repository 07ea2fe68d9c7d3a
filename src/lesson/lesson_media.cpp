/*
 * Translates between an item's url, which begins with the lesson folder, and its address under the
 * media route. One function strips the folder and encodes the rest for the page; the other puts
 * the folder back and looks for an item with that url. Both compare plain text, so they need the
 * same spelling of the folder.
 */
#include "lesson/lesson_media.hpp"

#include "archive/entry_name.hpp"
#include "models/tree_document.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/pchars.hpp>

namespace kestrova::lesson {

namespace {

bool is_media_type(const models::Value& type) {
    return type.is_text() && (type.as_text() == "image" || type.as_text() == "video" || type.as_text() == "audio");
}

}  // namespace

bool lesson_names_media_file(const models::List& lesson_nodes, const std::string& user_directory,
                             std::string_view relative_path) {
    const std::string wanted = user_directory + "/" + std::string(relative_path);
    bool found = false;
    models::walk_tree(lesson_nodes, [&](const models::Mapping& item) {
        if (!is_media_type(item.get("type"))) return models::Walk::into;
        const models::Value url = item.get("url");
        // Stopping at the first match matters, as the next media item would overwrite found.
        found = url.is_text() && url.as_text() == wanted;
        return found ? models::Walk::stop : models::Walk::into;
    });
    return found;
}

std::optional<std::string> media_address(std::string_view item_url, const std::string& user_directory) {
    // The slash test keeps out folders that merely begin alike: for "/u/les", the url
    // "/u/lesson2/a.png" has an 's' at that position. At least one character must follow the
    // slash.
    if (!item_url.starts_with(user_directory) || item_url.size() <= user_directory.size() + 1 ||
        item_url[user_directory.size()] != '/') {
        return std::nullopt;
    }
    const std::string_view relative = item_url.substr(user_directory.size() + 1);
    // A path that climbs or repeats separators is not the file the route would serve.
    if (archive::contained_entry_path(relative) != relative || relative.find('\\') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string address(media_route_prefix);
    for (std::string_view rest = relative; !rest.empty();) {
        const auto slash = rest.find('/');
        address += '/';
        // Encoded one segment at a time because pchars does not include the slash, which would
        // otherwise become %2F. "pics/my cat.png" gives "/_media/pics/my%20cat.png".
        address += boost::urls::encode(rest.substr(0, slash), boost::urls::pchars);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return address;
}

}  // namespace kestrova::lesson
