/*
 * Turns an upload box's "rejected" and "failed" events into negative toasts. Both handlers pull
 * file names out of the event's JSON with names_in and build the sentence with not_uploaded_text;
 * they differ in where the reason comes from. take_only sets the box's extension checks and works
 * independently of the handlers.
 */
#include "ui/shared/upload_box.hpp"

#include "toolkit/page.hpp"
#include "ui/shared/page_scripts.hpp"

namespace kestrova::ui {
namespace {

using toolkit::Json;

// With inside given, an entry holding that key is read through it, since a refused file comes
// wrapped with its reason; other entries are read as the file itself. Anything but an array gives
// no names.
std::vector<std::string> names_in(const Json& files, const char* inside = nullptr) {
    std::vector<std::string> names;
    if (!files.is_array()) return names;
    for (const Json& entry : files) {
        const Json& file = inside != nullptr && entry.is_object() && entry.contains(inside) ? entry[inside] : entry;
        if (file.is_object()) names.push_back(toolkit::text_of(file.value("name", Json())));
    }
    return names;
}

// What Quasar's check of each refused file says, in the box's words.
std::string refusal_reason(const Json& refused, const std::string& takes) {
    // One "max-files" entry settles the reason for the whole batch, because the toast has room for
    // a single reason.
    for (const Json& entry : refused.is_array() ? refused : Json::array()) {
        if (entry.is_object() && toolkit::text_of(entry.value("failedPropValidation", Json())) == "max-files")
            return "Столько файлов сразу не загрузить";
    }
    return takes;
}

}  // namespace

std::string not_uploaded_text(const std::vector<std::string>& names, std::string_view reason) {
    std::string text = names.size() > 1 ? "Файлы " : "Файл ";
    // The names a.txt and b.txt read «a.txt», «b.txt», with the plural wording around them.
    for (std::size_t i = 0; i < names.size(); ++i) text += (i > 0 ? ", «" : "«") + names[i] + "»";
    text += names.size() > 1 ? " не загружены" : " не загружен";
    if (!reason.empty()) text += "\n" + std::string(reason);
    return text;
}

void speak_as_the_program(toolkit::Element& box, std::string takes) {
    box.prop(":onVnodeMounted", std::string(scripts::upload_box_labels_js));
    toolkit::Page& page = box.page();
    // The handler owns its copy of takes but holds the page by reference, so the page must outlive
    // it.
    box.on("rejected", [&page, takes = std::move(takes)](const toolkit::EventArgs& event) {
        const Json refused = event.value();
        page.notify(not_uploaded_text(names_in(refused, "file"), refusal_reason(refused, takes)), "negative", true);
    });
    // A request the server answered with an error: its reason, when it gave one in
    // words. A request given up (the box's own button) or cut off answers nothing.
    box.on("failed", [&page](const toolkit::EventArgs& event) {
        const Json failed = event.value();
        const Json answer = failed.is_object() ? failed.value("xhr", Json()) : Json();
        const auto status = answer.is_object() ? toolkit::integer_of(answer.value("status", Json())) : std::nullopt;
        // XMLHttpRequest reports status 0 when no response arrived, so that case ends here without
        // a toast.
        if (!status || *status == 0) return;
        std::string reason = toolkit::text_of(answer.value("text", Json()));
        if (reason.empty()) reason = "Не удалось сохранить файл";
        page.notify(not_uploaded_text(names_in(failed.is_object() ? failed.value("files", Json()) : Json()), reason),
                    "negative", true);
    });
}

void take_only(toolkit::Element& box, const std::vector<std::string_view>& extensions) {
    std::string accept;
    Json names = Json::array();
    for (const std::string_view extension : extensions) {
        if (!accept.empty()) accept += ",";
        accept += extension;
        names.push_back(std::string(extension));
    }
    box.prop("accept", accept);
    // dump() writes the extensions as a quoted array that is also a valid JavaScript literal, so
    // ".jpg" and ".png" become [".jpg",".png"] inside the filter function.
    box.prop(":filter", "(files) => files.filter((file) => " + names.dump() +
                            ".some((extension) => file.name.endsWith(extension)))");
}

}  // namespace kestrova::ui
