#pragma once
// The product catalogue: a list of product records read from and written back to
// "_internal/app.data". Records keep every field and state entry they were read with.
#include "models/value.hpp"

#include <optional>
#include <string>

namespace kestrova::models {

struct Colors {
    std::string primary = "#1f6bc1";
    std::string secondary = "#D3E4F7";
    std::string accent = "#6DA6E7";
    std::string dark = "#0A2441";
    std::string positive = "#21ba45";
    std::string negative = "#c10015";
    std::string info = "#31ccec";
    std::string warning = "#f2c037";
};

// A view of one product record; the record itself stays in the catalogue list.
class ProductData {
public:
    explicit ProductData(RecordPtr record) : record_(std::move(record)) {}

    [[nodiscard]] std::optional<std::string> uid() const { return text_field("uid"); }
    [[nodiscard]] std::optional<std::string> app_uid() const { return text_field("app_uid"); }
    [[nodiscard]] std::optional<std::string> name() const { return text_field("name"); }
    [[nodiscard]] std::optional<std::string> alias_name() const { return text_field("alias_name"); }
    [[nodiscard]] std::optional<std::string> p_name() const { return text_field("p_name"); }
    [[nodiscard]] std::optional<std::string> short_name() const { return text_field("short_name"); }
    [[nodiscard]] std::optional<std::string> description() const { return text_field("description"); }
    [[nodiscard]] std::optional<std::string> icon() const { return text_field("icon"); }
    [[nodiscard]] std::string version() const { return text_field("version").value_or("9.0.0"); }
    [[nodiscard]] std::optional<std::string> date_build() const { return text_field("date_build"); }
    // The record's own tree list; a record without one gets an empty list of its own.
    [[nodiscard]] ListPtr tree() const;
    [[nodiscard]] Colors color() const;
    [[nodiscard]] bool save_state() const { return bool_field("save_state", true); }
    [[nodiscard]] bool dev() const { return bool_field("dev", false); }

    void set_date_build(std::string date);

    [[nodiscard]] Record& record() const { return *record_; }

private:
    [[nodiscard]] std::optional<std::string> text_field(std::string_view name) const;
    [[nodiscard]] bool bool_field(std::string_view name, bool fallback) const;

    RecordPtr record_;
};

class AppData {
public:
    explicit AppData(std::string application_path) : application_path_(std::move(application_path)) {}

    List data;       // product records in file order
    Value name_cur;  // the header's main title, in memory only
    Value name_par;  // the header's upper title, in memory only

    // Reads application_path/_internal/app.data. Nothing when the file is missing or
    // damaged; data stays as it was then.
    std::optional<List> load_data();
    bool save_data(const std::string& file_name = "app.data") const;

    [[nodiscard]] std::optional<ProductData> product() const;
    [[nodiscard]] const std::string& application_path() const { return application_path_; }

private:
    std::string application_path_;
};

// Is this stream value a catalogue: a list whose every element is a product record?
bool is_catalogue(const Value& value);

// Catalogues come with updates, and two fields become paths: short_name must be one
// plain folder name and icon a relative path that stays inside the program's folder.
// The reason a record breaks that, or nothing when it does not (null or absent fields
// are fine).
std::optional<std::string> path_fields_fault(const Record& product);

}  // namespace kestrova::models
