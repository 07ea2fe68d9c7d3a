#pragma once
// The key a captured page state is kept under: "{app_uid}_state_{id}". Bookmarks
// carry their product node's id, so a resource shares one state whichever way it is
// reached; a lesson item has an id, and so a state, of its own.
#include <string>

namespace kestrova::ui {

struct StateKey {
    std::string app_uid;
    std::string node_id;

    [[nodiscard]] std::string text() const { return app_uid + "_state_" + node_id; }
};

}  // namespace kestrova::ui
