/*
 * Loads the product catalogue, checks it, and gives typed access to its records. Loading parses
 * the file, then checks the shape of the list, then the fields that become paths; the list in
 * memory is replaced only after all three pass. A ProductData points at a record shared with that
 * list, so a change made through it is part of the next save.
 */
#include "models/catalogue.hpp"

#include "models/object_stream.hpp"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <filesystem>

namespace kestrova::models {

// A field of another type counts as absent, just like a missing one.
std::optional<std::string> ProductData::text_field(std::string_view name) const {
    const Value* v = record_->fields.find(name);
    if (v && v->is_text()) return std::string(v->as_text());
    return std::nullopt;
}

bool ProductData::bool_field(std::string_view name, bool fallback) const {
    const Value* v = record_->fields.find(name);
    return v && v->is_bool() ? v->as_bool() : fallback;
}

ListPtr ProductData::tree() const {
    Value* v = record_->fields.find("tree");
    if (v && v->is_list()) return v->list_ptr();
    // This list is not put into the record, so items added to it are not saved with the catalogue.
    return make_list();
}

Colors ProductData::color() const {
    Colors colors;
    const Value* v = record_->fields.find("color");
    if (!v || !v->is_record()) return colors;
    const Mapping& fields = v->record().fields;
    auto take = [&](std::string_view name, std::string& into) {
        // Only a text replaces a default: a record holding just "primary" keeps the other seven
        // colours.
        if (const Value* c = fields.find(name); c && c->is_text()) into = std::string(c->as_text());
    };
    take("primary", colors.primary);
    take("secondary", colors.secondary);
    take("accent", colors.accent);
    take("dark", colors.dark);
    take("positive", colors.positive);
    take("negative", colors.negative);
    take("info", colors.info);
    take("warning", colors.warning);
    return colors;
}

void ProductData::set_date_build(std::string date) { record_->fields.set("date_build", Value(std::move(date))); }

bool is_catalogue(const Value& value) {
    if (!value.is_list()) return false;
    // An empty list passes, as there is no element to object to.
    for (const Value& item : value.list())
        if (!item.is_record() || item.record().class_name != ClassName::ProductData) return false;
    return true;
}

namespace {

bool is_plain_folder_name(std::string_view name) {
    // The explicit length 3 makes the NUL part of the searched set; without it the literal would
    // end after the backslash.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Relative, without a ".." step, so it names something below the folder it is taken from.
bool stays_inside(std::string_view path) {
    if (path.starts_with('/') || path.find('\0') != std::string_view::npos) return false;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        // Whole steps are compared, so "a/../b" fails at its second step while "a..b/c" passes.
        // For the last step slash is npos and substr takes all that remains.
        if (path.substr(0, slash) == "..") return false;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return true;
}

}  // namespace

std::optional<std::string> path_fields_fault(const Record& product) {
    if (const Value* name = product.fields.find("short_name"); name && name->is_text() && !is_plain_folder_name(name->as_text()))
        return "short_name «" + std::string(name->as_text()) + "» не простое имя папки";
    if (const Value* icon = product.fields.find("icon"); icon && icon->is_text() && !stays_inside(icon->as_text()))
        return "icon «" + std::string(icon->as_text()) + "» ведёт за пределы папки программы";
    return std::nullopt;
}

std::optional<List> AppData::load_data() {
    const std::string path = application_path_ + "/_internal/app.data";
    std::error_code ec;
    // A missing file is passed over silently, unlike the failures below, which print a reason.
    // With ec given, a check that itself fails counts as missing too.
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    auto value = read_stream_file(path);
    if (!value) {
        std::printf("Ошибка %s\n", value.reason().c_str());
        std::fflush(stdout);
        return std::nullopt;
    }
    if (!is_catalogue(*value)) {
        std::printf("Ошибка %s\n", "каталог должен быть списком записей ProductData");
        std::fflush(stdout);
        return std::nullopt;
    }
    // is_catalogue has to come first, since record() is called here on each element without a
    // test. One bad record rejects the whole catalogue.
    for (const Value& record : value->list()) {
        if (auto fault = path_fields_fault(record.record())) {
            std::printf("Ошибка %s\n", fault->c_str());
            std::fflush(stdout);
            return std::nullopt;
        }
    }
    data = std::move(value->list());
    // The caller gets a separate list, so adding or removing entries there leaves data unchanged.
    return data;
}

bool AppData::save_data(const std::string& file_name) const {
    const std::string path = application_path_ + "/_internal/" + file_name;
    // The records are shared, not copied: the list written is the one in memory.
    Status written = write_stream_file(path, Value(List(data)));
    if (!written) {
        spdlog::error("Ошибка сохранения {}", file_name);
        spdlog::error("{}", written.reason());
        return false;
    }
    return true;
}

std::optional<ProductData> AppData::product() const {
    // The first record stands for the product; data is a public member, so its type is tested
    // again here.
    if (data.empty() || !data.front().is_record()) return std::nullopt;
    return ProductData(data.front().record_ptr());
}

}  // namespace kestrova::models
