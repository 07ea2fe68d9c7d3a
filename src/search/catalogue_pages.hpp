#pragma once
// The resource pages a catalogue names, as files under the product's folder, and the
// version an index of them is stamped with.
#include "models/catalogue.hpp"
#include "search/search_index.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace kestrova::search {

struct CataloguePages {
    std::vector<PageSource> pages;
    // Changes with the product's version and with any page's id, label or address;
    // not with marks and states the program keeps in the catalogue.
    std::string version;
};

// Only addresses under "/resources/" that stay inside that folder are taken.
CataloguePages catalogue_pages(const models::ProductData& product, const std::filesystem::path& product_folder);

}  // namespace kestrova::search
