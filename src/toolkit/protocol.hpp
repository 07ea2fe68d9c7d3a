#pragma once
// The messages between a page and its client, over the page's WebSocket.
//
// Server -> client: update {elements, removed}, js {code, request?}, notify {text,
// level, multiLine?, timeout?, action? {label, id, event, argument}}, download {url, filename}, navigate {url}, call {id, method, args},
// page {title?, css?, colors?, body?}, reload.
// Client -> server: event {id, name, args}, js_result {request, value | error},
// leave (the client's document is going away for good: its socket closes next),
// first_screen {markup, bodyClass, bodyStyle, width, height} (what the client showed
// once its first screen had settled, when the page asked for it),
// piece {index, count, text} (one of count parts, in order, of a message too long
// for one WebSocket message; their texts joined are that message).
#include "toolkit/first_screen.hpp"
#include "toolkit/json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrova::toolkit::protocol {

Json update(Json elements, Json removed);
Json js(std::string code, std::optional<long long> request);
Json notify(std::string text, std::string level, bool multi_line = false);
// A toast shown for timeout_ms with one action: pressed, it raises the event on the
// element with the argument.
Json notify_with_action(std::string text, std::string level, long long timeout_ms, std::string label, int element,
                        std::string event, Json argument);
Json download(std::string url, std::string filename);
Json navigate(std::string url);
Json call(int element, std::string method, Json args);
Json page(Json fields);
Json reload();

// Text of a message; invalid UTF-8 in strings is replaced, never thrown on.
std::string to_text(const Json& message);

struct ClientEvent {
    int element = 0;
    std::string name;
    Json args = Json::array();
};

struct ClientJsResult {
    long long request = 0;
    std::optional<Json> value;
    std::string error;  // non-empty when the script failed
};

struct ClientLeave {};

struct ClientFirstScreen {
    FirstScreen screen;
};

struct ClientPiece {
    std::size_t index = 0;
    std::size_t count = 0;
    std::string text;
};

struct Malformed {
    std::string reason;
};

// Client input is outside input: anything but the five kinds, well formed and not
// nested deeper than a fixed limit, is Malformed.
using ClientMessage = std::variant<ClientEvent, ClientJsResult, ClientLeave, ClientPiece, ClientFirstScreen, Malformed>;
ClientMessage parse_client_message(std::string_view text);

// Client messages nested deeper than this are refused while they are parsed.
inline constexpr std::size_t max_client_depth = 64;

}  // namespace kestrova::toolkit::protocol
