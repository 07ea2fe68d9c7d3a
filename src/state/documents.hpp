#pragma once
// The documents of one run: the catalogue with its first product, and the three trees
// the page shows. They live until the process ends.
#include "models/catalogue.hpp"
#include "models/tree_document.hpp"

#include <utility>

namespace kestrova::state {

struct Documents {
    Documents(models::AppData catalogue_, models::ProductData product_)
        : catalogue(std::move(catalogue_)), product(std::move(product_)) {}

    models::AppData catalogue;      // "_internal/app.data"
    models::ProductData product;    // its first record
    models::BaseData product_tree;  // shares the product record's tree list
    models::BaseData bookmarks;
    models::BaseData lesson;
};

}  // namespace kestrova::state
