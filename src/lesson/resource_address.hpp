#pragma once
// A lesson's resource items come from lesson files and archives made elsewhere: their
// "url" is shown only as a path of this server under "/resources/", never as the end
// of an address that another server could take ("@host:port/…" makes the text before
// it a user name).
#include "models/value.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::lesson {

// The path under "/resources/" to put after "http://HOST:PORT", as the browser would
// send it (spaces and letters beyond ASCII percent-encoded); nullopt for anything
// else: another scheme or host, user info, a backslash, a control character, an empty
// or climbing segment, literal or percent-encoded.
std::optional<std::string> resource_address_path(std::string_view url);

// What the frame shows for an item whose "url" is refused: the static folder itself,
// which names no file, so the frame gets the short page of a missing resource.
inline constexpr std::string_view missing_resource_path = "/resources/";

// The resource items of the tree whose "url" is refused, counted and logged once.
// The tree is left as it is: the file keeps what its author wrote.
std::size_t report_refused_resource_items(const models::List& lesson_nodes);

}  // namespace kestrova::lesson
