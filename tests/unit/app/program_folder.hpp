/*
 * Turns a few product fields into a catalogue record, writes a list of such records as the
 * catalogue file, and gives tests the paths to start from. A test creates a ProgramFolder, calls
 * write_product or write_catalogue, and passes path() on together with the home folder's
 * home_dir(). The folders are separate temporary ones, so what a start writes for the user can be
 * told from what was installed.
 */
#pragma once
// A temporary installation (a program folder with _internal/app.data) and a
// temporary home folder, for the start-up tests.
#include "models/object_stream.hpp"
#include "models/value.hpp"

#include "temp_dir.hpp"

#include <filesystem>
#include <string>

namespace kestrova::test {

// The defaults describe a complete product, so a test names just the fields it cares about. A null
// icon, date_build or dev leaves that key out of the record instead of storing a null.
struct ProductFields {
    std::string short_name = "physics7";
    std::string name = "Физика. 7 класс";
    models::Value date_build = "01.09.2025";
    models::Value icon = nullptr;
    models::Value dev = nullptr;
    models::List tree = {};
};

// Both identifiers are derived from short_name: physics7 gives uid-physics7 and kestrova_physics7.
// The order of the set calls is the order in which the keys are added.
inline models::Value product_record(const ProductFields& p) {
    models::Record record;
    record.built = true;
    record.fields.set("uid", "uid-" + p.short_name);
    record.fields.set("app_uid", "kestrova_" + p.short_name);
    record.fields.set("name", p.name);
    record.fields.set("p_name", "Ресурсы «" + p.name + "»");
    record.fields.set("short_name", p.short_name);
    if (!p.icon.is_null()) record.fields.set("icon", p.icon);
    if (!p.date_build.is_null()) record.fields.set("date_build", p.date_build);
    if (!p.dev.is_null()) record.fields.set("dev", p.dev);
    // The tree is copied deeply so that later changes to the record do not reach the nodes held by
    // the caller.
    record.fields.set("tree", models::deep_copy(models::Value(p.tree)));
    return models::Value(std::move(record));
}

// Makes a folder node with no url, parent or children; a test links it in by adding it to another
// node's children.
inline models::Value tree_node(std::string id, std::string label) {
    return models::Value(models::Mapping{{"id", std::move(id)},
                                         {"label", std::move(label)},
                                         {"url", nullptr},
                                         {"type", "folder"},
                                         {"parent", nullptr},
                                         {"children", models::List{}}});
}

class ProgramFolder {
public:
    // Makes just the folder; the catalogue file is missing until one of the write functions is
    // called.
    ProgramFolder() { std::filesystem::create_directories(dir_.path() / "_internal"); }

    [[nodiscard]] std::string path() const { return dir_.path().string(); }
    [[nodiscard]] std::string catalogue_file() const { return dir_.file("_internal/app.data"); }

    // Throws if the file cannot be written, so a test stops at its setup instead of going on
    // without a catalogue.
    void write_catalogue(const models::List& products) const {
        if (!models::write_stream_file(catalogue_file(), models::Value(products)).ok())
            throw std::runtime_error("каталог не записан");
    }
    void write_product(const ProductFields& p) const { write_catalogue({product_record(p)}); }

private:
    TempDir dir_;
};

// A home folder whose "kestrova" folder already exists, as after step one.
class HomeFolder {
public:
    HomeFolder() { std::filesystem::create_directories(home_dir()); }
    [[nodiscard]] std::string home_dir() const { return dir_.file("kestrova"); }
    [[nodiscard]] const std::filesystem::path& root() const { return dir_.path(); }

private:
    TempDir dir_;
};

}  // namespace kestrova::test
