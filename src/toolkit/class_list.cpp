#include "toolkit/class_list.hpp"

#include <algorithm>

namespace kestrova::toolkit {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

template <class Visit>
void for_each_name(std::string_view names, Visit visit) {
    std::size_t i = 0;
    while (i < names.size()) {
        while (i < names.size() && is_blank(names[i])) ++i;
        std::size_t start = i;
        while (i < names.size() && !is_blank(names[i])) ++i;
        if (i > start) visit(names.substr(start, i - start));
    }
}

}  // namespace

void ClassList::add(std::string_view names) {
    for_each_name(names, [this](std::string_view name) {
        if (!contains(name)) names_.emplace_back(name);
    });
}

void ClassList::remove(std::string_view names) {
    for_each_name(names, [this](std::string_view name) { std::erase(names_, name); });
}

void ClassList::assign(std::string_view names) {
    names_.clear();
    add(names);
}

bool ClassList::contains(std::string_view name) const {
    return std::find(names_.begin(), names_.end(), name) != names_.end();
}

std::string ClassList::text() const {
    std::string out;
    for (const auto& name : names_) {
        if (!out.empty()) out += ' ';
        out += name;
    }
    return out;
}

}  // namespace kestrova::toolkit
