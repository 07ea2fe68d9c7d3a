/*
 * Keeps the routes and picks the one that answers a path. Handler routes and WebSocket routes live
 * in maps keyed by path, static folders in a list in order of registration. A look-up offers every
 * matching handler route and folder to one comparison by length, and returns pointers into these
 * containers rather than copies.
 */
#include "http/router.hpp"

#include "http/file_validators.hpp"
#include "http/open_file.hpp"
#include "http/small_file_cache.hpp"

#include <algorithm>

namespace kestrova::http {
namespace {

// A lone "/" is an exact path; otherwise it would take every request.
bool is_prefix_route(std::string_view route) { return route.size() > 1 && route.ends_with('/'); }

// A static prefix covers itself and what lies below it, never "/resourcesx".
bool under_folder(std::string_view path, std::string_view prefix) {
    // The index is in range, because a path that starts with the prefix and differs in size must
    // be longer.
    return path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/');
}

}  // namespace

void Router::add(std::string path, Handler handler, RouteOptions options) {
    // Assignment replaces an earlier route of the same path, whether whole-body or streaming, so
    // one path never has both kinds of handler.
    routes_[std::move(path)] = {std::move(handler), {}, std::move(options)};
}

void Router::add_streaming(std::string path, StreamingHandler handler, RouteOptions options) {
    routes_[std::move(path)] = {{}, std::move(handler), std::move(options)};
}

void Router::add_static(std::string url_prefix, std::filesystem::path folder, Access access, Caching caching) {
    // "/resources/" and "/resources" are one prefix; "/" becomes "", the whole site.
    while (url_prefix.ends_with('/')) url_prefix.pop_back();
    RouteOptions options;
    options.access = access;
    // A folder served under a second prefix (a versioned one beside the plain one)
    // shares the first route's handle and caches: its files are kept once.
    const auto earlier = std::find_if(folders_.begin(), folders_.end(), [&](const StaticFolder& route) {
        // A route whose folder could not be opened has no handle to share, so a later registration
        // tries to open the folder again.
        return !route.resolver && route.opened && route.folder == folder;
    });
    StaticFolder route{std::move(url_prefix), std::move(folder), nullptr, std::move(options), {}, nullptr, caching,
                       nullptr};
    // earlier points into folders_, so it must be used before the push_back below, which may move
    // the elements.
    if (earlier != folders_.end()) {
        route.opened = earlier->opened;
        route.validators = earlier->validators;
        route.small_files = earlier->small_files;
    } else {
        route.opened = FolderHandle::open(route.folder);
        route.validators = std::make_shared<FileValidatorCache>();
        // Without an open handle there is no small-file cache, and small_files stays null.
        if (route.opened) route.small_files = std::make_shared<SmallFileCache>();
    }
    folders_.push_back(std::move(route));
}

void Router::add_named_files(std::string url_prefix, FileResolver resolver, Access access) {
    while (url_prefix.ends_with('/')) url_prefix.pop_back();
    RouteOptions options;
    options.access = access;
    folders_.push_back({std::move(url_prefix), {}, nullptr, std::move(options), std::move(resolver),
                        std::make_shared<FileValidatorCache>(), Caching::revalidate, nullptr});
}

void Router::add_websocket(std::string path, WebSocketHandler handler, Access access) {
    websockets_[std::move(path)] = {std::move(handler), access};
}

// The folder pointer in a match holds only until another folder is registered, since the vector
// may then move its elements.
RouteMatch Router::find(std::string_view path) const {
    RouteMatch best;
    std::size_t best_length = 0;
    bool found = false;
    auto consider = [&](std::size_t length, RouteMatch match) {
        // found lets the whole-site prefix "" match with length 0. For "/resources/a.css",
        // "/resources" with length 10 then beats it. On a tie the first one offered stays, so a
        // handler route beats a folder of equal length.
        if (!found || length > best_length) {
            best = match;
            best_length = length;
            found = true;
        }
    };
    for (const auto& [route, entry] : routes_) {
        const bool hit = is_prefix_route(route) ? path.starts_with(route) : path == route;
        if (!hit) continue;
        if (entry.streaming) consider(route.size(), {nullptr, &entry.streaming, nullptr, &entry.options});
        else consider(route.size(), {&entry.handler, nullptr, nullptr, &entry.options});
    }
    for (const auto& folder : folders_)
        if (under_folder(path, folder.url_prefix))
            consider(folder.url_prefix.size(), {nullptr, nullptr, &folder, &folder.options});
    return best;
}

const WebSocketRoute* Router::find_websocket(std::string_view path) const {
    const auto it = websockets_.find(path);
    return it == websockets_.end() ? nullptr : &it->second;
}

}  // namespace kestrova::http
