#pragma once
#include "http/server.hpp"

#include <string>

namespace kestrova::app {

// "/favicon.ico" answers with the product's icon: the page's icon and the picture in
// its header.
void register_icon_route(http::Server& server, std::string icon_path);

}  // namespace kestrova::app
