#pragma once
// Request targets and page addresses as the log may show them. The query can carry
// the run's secret ("/?token=…") and the log is no place for it, so it is left out.
#include <string>
#include <string_view>

namespace kestrova::models {

// The address up to its query or fragment, with "?…" where a query was cut off.
inline std::string address_for_log(std::string_view address) {
    const auto cut = address.find_first_of("?#");
    if (cut == std::string_view::npos) return std::string(address);
    std::string shown(address.substr(0, cut));
    if (address[cut] == '?') shown += "?…";
    return shown;
}

}  // namespace kestrova::models
