#pragma once
// A product of about 20,000 nodes for measuring the main page: topics, their
// sections and the resources in each, labelled as a real product would be.
#include "models/value.hpp"

#include <cstddef>

namespace kestrova::bench {

// topics × sections × resources resource nodes, under topics × sections folders.
models::List generated_tree(std::size_t topics, std::size_t sections, std::size_t resources);

}  // namespace kestrova::bench
