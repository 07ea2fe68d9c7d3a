// The whole-process peer of `kestrova-catalogue check`: reads the catalogue's JSON
// text, parses it with Boost.JSON and counts the tree nodes, as a careful user writes
// it: the file read into a string of its size, the DOM in a monotonic_resource (or,
// with --default-allocator, on the heap).
//   catalogue_json_peer FILE [--default-allocator]
#include <boost/json.hpp>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::size_t count_nodes(const boost::json::array& nodes) {
    std::size_t n = nodes.size();
    for (const auto& node : nodes)
        if (const auto* children = node.as_object().if_contains("children"); children && children->is_array())
            n += count_nodes(children->get_array());
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) return 1;
    std::fseek(file, 0, SEEK_END);
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    if (std::fread(text.data(), 1, text.size(), file) != text.size()) return 1;
    std::fclose(file);
    boost::json::monotonic_resource arena;
    const bool heap = argc > 2 && std::strcmp(argv[2], "--default-allocator") == 0;
    const boost::json::value catalogue = boost::json::parse(text, heap ? boost::json::storage_ptr() : boost::json::storage_ptr(&arena));
    std::size_t nodes = 0;
    for (const auto& product : catalogue.as_array())
        nodes += count_nodes(product.at("fields").at("tree").as_array());
    std::printf("Каталог: продуктов %zu, узлов дерева %zu\n", catalogue.as_array().size(), nodes);
    return 0;
}
