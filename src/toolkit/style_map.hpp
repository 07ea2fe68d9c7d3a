#pragma once
// Inline CSS declarations of an element, by property, in the order first given.
// A later value for a property replaces the earlier one in its place.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::toolkit {

class StyleMap {
public:
    void add(std::string_view declarations);   // "color: red; margin: 2rem"
    void remove(std::string_view properties);  // "color; margin"
    void assign(std::string_view declarations);
    [[nodiscard]] std::optional<std::string> get(std::string_view property) const;
    [[nodiscard]] bool empty() const { return declarations_.empty(); }
    [[nodiscard]] std::string text() const;  // "color: red; margin: 2rem"

private:
    std::vector<std::pair<std::string, std::string>> declarations_;
};

}  // namespace kestrova::toolkit
