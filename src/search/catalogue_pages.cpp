/*
 * Walks the product's tree and collects the nodes that have a text id and an acceptable address,
 * turning each address into a file path. The same walk feeds a digest of what it collects, so the
 * page list and its version cannot drift apart. Skipped nodes leave both untouched.
 */
#include "search/catalogue_pages.hpp"

#include "models/content_digest.hpp"
#include "models/tree_walk.hpp"

#include <boost/url/pct_string_view.hpp>

#include <optional>
#include <string_view>

namespace kestrova::search {
namespace {

constexpr std::string_view resources_prefix = "/resources/";

std::optional<std::string_view> text_of(const models::Mapping& node, std::string_view key) {
    const models::Value* value = node.find(key);
    if (value == nullptr || !value->is_text()) return std::nullopt;
    return value->as_text();
}

// The page's path inside the resources folder, or nothing for an address that leaves it.
std::optional<std::filesystem::path> page_path(std::string_view url) {
    if (!url.starts_with(resources_prefix)) return std::nullopt;
    // Cut before decoding, so an escaped "%3F" or "%23" stays part of the file name:
    // "/resources/a%20b.html?x" becomes "a b.html".
    url = url.substr(0, url.find_first_of("?#"));
    auto encoded = boost::urls::make_pct_string_view(url.substr(resources_prefix.size()));
    if (!encoded) return std::nullopt;
    const std::string decoded = encoded->decode();
    // These checks need the decoded text: "%2e%2e%2f" shows itself as "../" only now.
    if (decoded.empty() || decoded.find('\\') != std::string::npos || decoded.find('\0') != std::string::npos)
        return std::nullopt;
    std::filesystem::path path(decoded);
    // "/resources//etc" leaves "/etc" here, and joining an absolute path to the product folder
    // would discard the folder.
    if (path.is_absolute()) return std::nullopt;
    for (const auto& part : path)
        if (part == ".." || part == ".") return std::nullopt;
    return path;
}

}  // namespace

CataloguePages catalogue_pages(const models::ProductData& product, const std::filesystem::path& product_folder) {
    CataloguePages found;
    models::ContentDigest digest;
    digest.add(product.version());
    const models::ListPtr tree = product.tree();
    const models::List& nodes = *tree;
    models::walk_tree(nodes, [&](const models::Mapping& node) {
        const auto id = text_of(node, "id");
        const auto url = text_of(node, "url");
        if (!id || !url) return;
        const auto path = page_path(*url);
        if (!path) return;
        const std::string_view label = text_of(node, "label").value_or("");
        found.pages.push_back({std::string(*id), std::string(label), product_folder / "resources" / *path});
        for (const std::string_view part : {*id, label, *url}) {
            // The zero byte marks where each part ends; without it id "ab" with label "c" would
            // digest like id "a" with label "bc".
            digest.add(part);
            digest.add(std::string_view("\0", 1));
        }
    });
    found.version = product.version() + " " + digest.hex();
    return found;
}

}  // namespace kestrova::search
