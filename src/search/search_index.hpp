#pragma once
// The full-text index of a product's resource pages: one Xapian database in a folder,
// one document per page keyed by the node's id, stamped with the catalogue version it
// was made from.
#include <xapian.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::search {

struct PageSource {
    std::string id;               // the tree node's id
    std::string label;            // weighed as a title
    std::filesystem::path file;   // the page's HTML
};

// Pages done so far and all of them, reported after each page; false stops the build,
// which then leaves the old index as it was.
using IndexProgress = std::function<bool(std::size_t done, std::size_t total)>;

struct IndexSummary {
    bool written = false;
    std::size_t pages = 0;
    std::size_t skipped = 0;
};

// Builds the index in a folder beside the target and puts it in the target's place
// only when complete, so a failed build leaves the old index as it was.
IndexSummary write_index(const std::filesystem::path& folder, const std::vector<PageSource>& pages,
                         std::string_view catalogue_version, const IndexProgress& progress = {});

enum class IndexState { ready, missing, stale, damaged };

struct OpenedIndex {
    IndexState state = IndexState::missing;
    std::optional<Xapian::Database> database;  // only when ready
};

// A folder that is not a whole, checked index of this catalogue version is not used.
OpenedIndex open_index(const std::filesystem::path& folder, std::string_view catalogue_version);

inline constexpr std::string_view catalogue_version_key = "catalogue_version";

}  // namespace kestrova::search
