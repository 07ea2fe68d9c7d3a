#pragma once
// Small helpers for header values: optional blanks around list items, and names
// and tokens that compare without regard to case.
#include <boost/url/grammar/ci_string.hpp>

#include <string_view>

namespace kestrova::http {

inline std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

inline bool same_text_ignoring_case(std::string_view a, std::string_view b) {
    return boost::urls::grammar::ci_is_equal(a, b);
}

}  // namespace kestrova::http
