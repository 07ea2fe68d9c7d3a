// kestrova-catalogue: the product makers' tool for the catalogue and tree files.
#include "catalogue_commands.hpp"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return kestrova::tools::run_catalogue_tool(args, std::cout, std::cerr);
}
