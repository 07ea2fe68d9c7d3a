#pragma once
// The CSS classes of an element: names in the order first given, each once.
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::toolkit {

class ClassList {
public:
    void add(std::string_view names);  // blank-separated
    void remove(std::string_view names);
    void assign(std::string_view names);
    [[nodiscard]] bool contains(std::string_view name) const;
    [[nodiscard]] bool empty() const { return names_.empty(); }
    [[nodiscard]] std::string text() const;  // names joined by single blanks

private:
    std::vector<std::string> names_;
};

}  // namespace kestrova::toolkit
