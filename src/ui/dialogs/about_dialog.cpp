/*
 * Lays out the product's and the maker's data as plain text lines in a dialog, and derives the
 * year of the rights notice from the build date. The date's form is checked before the year is cut
 * out of it, so a date in another form costs the notice its year while the date line still shows
 * it as it came. The texts are set once, while the dialog is built.
 */
#include "ui/dialogs/about_dialog.hpp"

#include "toolkit/page.hpp"
#include "ui/dialogs/maker_settings.hpp"

namespace kestrova::ui {
namespace {

bool all_digits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    // Empty text passes the loop untouched, so it is turned down here.
    return !text.empty();
}

void add_line(toolkit::Element& section, std::string text) {
    section.add("div").classes("text-body1").text(std::move(text));
}

}  // namespace

Maker build_maker() {
    return {settings::maker_name, settings::maker_address, settings::maker_site, settings::maker_email};
}

std::string build_year(std::string_view date_build) {
    // The length is tested first, which keeps the indexing and the cuts below in range.
    // "01.02.2003" gives "2003"; "1.02.2003" has nine characters and gives an empty string.
    if (date_build.size() != 10 || date_build[2] != '.' || date_build[5] != '.') return {};
    const auto day = date_build.substr(0, 2);
    const auto month = date_build.substr(3, 2);
    const auto year = date_build.substr(6, 4);
    if (!all_digits(day) || !all_digits(month) || !all_digits(year)) return {};
    return std::string(year);
}

std::string rights_notice(std::string_view date_build, std::string_view maker) {
    const std::string year = build_year(date_build);
    // The year brings its own space, so without one a single space is left between "©" and the
    // maker.
    return "© " + (year.empty() ? std::string() : year + " ") + std::string(maker) + ". Все права защищены.";
}

toolkit::Dialog& build_about_dialog(toolkit::Element& parent, const AboutProduct& about, const Maker& maker) {
    auto& dialog = parent.page().dialog(parent, {.persistent = false});
    auto& card = dialog.add("q-card").style("width: 720px; max-width: 90vw");
    card.add("q-card-section").add("div").classes("text-h5 text-bold text-primary").text(about.full_name);

    const std::string date = about.product.date_build().value_or("");
    auto& release = card.add("q-card-section").classes("q-pt-none");
    add_line(release, "Версия " + about.product.version());
    add_line(release, "Дата сборки " + date);

    auto& contacts = card.add("q-card-section").classes("q-pt-none");
    add_line(contacts, std::string(maker.name));
    add_line(contacts, std::string(maker.address));
    // Plain texts: a link would take the window away from the page.
    add_line(contacts, std::string(maker.site));
    add_line(contacts, std::string(maker.email));

    card.add("q-card-section").classes("q-pt-none text-caption").text(rights_notice(date, maker.name));

    auto& actions = card.add("q-card-actions").props({{"align", "right"}});
    // The click handler runs after this function has returned, so it holds a copy of this pointer
    // and not a reference to a local.
    toolkit::Dialog* opened = &dialog;
    actions.add("q-btn")
        .props({{"label", "Ок"}, {"color", "primary"}, {"unelevated", true}, {"noCaps", true}})
        .on("click", [opened](toolkit::EventArgs) -> boost::asio::awaitable<void> {
            opened->submit("Yes");
            co_return;
        });
    return dialog;
}

}  // namespace kestrova::ui
