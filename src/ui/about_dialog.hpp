#pragma once
// The about dialog `dialog_info`: the product's full name, its version and build
// date, the maker and the rights notice.
#include "app/app_state.hpp"
#include "ui/main_page_elements.hpp"
#include "ui/toolkit/dialog.hpp"
#include "ui/toolkit/element.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>

namespace kestrova::ui {

struct Maker {
    std::string_view name;
    std::string_view address;
    std::string_view site;
    std::string_view email;
};

// The maker named in the build settings.
Maker build_maker();

// The year of a build date "DD.MM.YYYY"; empty when the date has another form.
std::string build_year(std::string_view date_build);

// "© {year} {maker}. Все права защищены."; without a year when the date has none.
std::string rights_notice(std::string_view date_build, std::string_view maker);

toolkit::Dialog& build_about_dialog(toolkit::Element& parent, const app::AppState& state, const Maker& maker);

// Opens the dialog, waits for it to close and logs its result: "Yes" after "Ок",
// null after a click beside it or Escape.
boost::asio::awaitable<void> show_info(MainPagePtr ui);

}  // namespace kestrova::ui
