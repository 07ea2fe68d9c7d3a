#include "models/catalogue.hpp"

#include "models/object_stream.hpp"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <filesystem>

namespace kestrova::models {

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
    return make_list();
}

Colors ProductData::color() const {
    Colors colors;
    const Value* v = record_->fields.find("color");
    if (!v || !v->is_record()) return colors;
    const Mapping& fields = v->record().fields;
    auto take = [&](std::string_view name, std::string& into) {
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
    for (const Value& item : value.list())
        if (!item.is_record() || item.record().class_name != ClassName::ProductData) return false;
    return true;
}

std::optional<List> AppData::load_data() {
    const std::string path = application_path_ + "/_internal/app.data";
    std::error_code ec;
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
    data = std::move(value->list());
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
    if (data.empty() || !data.front().is_record()) return std::nullopt;
    return ProductData(data.front().record_ptr());
}

}  // namespace kestrova::models
