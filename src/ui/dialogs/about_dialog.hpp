#pragma once
// The about dialog `dialog_info`: the product's full name, its version and build
// date, the maker and the rights notice.
#include "models/catalogue.hpp"
#include "toolkit/dialog.hpp"
#include "toolkit/element.hpp"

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

// What the dialog tells of the product.
struct AboutProduct {
    const std::string& full_name;
    const models::ProductData& product;
};

toolkit::Dialog& build_about_dialog(toolkit::Element& parent, const AboutProduct& about, const Maker& maker);

}  // namespace kestrova::ui
