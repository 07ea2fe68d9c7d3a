// The request process for the tests of the update client: the program's own side of
// a request, linked in rather than loaded, and nothing else.
#include "update/request_serving.hpp"

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return kestrova::update::serve_request_if_asked(arguments, std::cin, std::cout).value_or(2);
}
