/*
 * Builds the records of all item kinds through one helper that fixes the shared keys and their
 * order, so a change of layout is made in one place. The builders differ in type, icon and the
 * values they leave null, and a media item takes its type and icon from two switches that have to
 * cover the same kinds.
 */
#include "lesson/lesson_item_kinds.hpp"

namespace kestrova::lesson {
namespace {

// Label, url and parent are Values and not text because they may be null: a folder has no url, and
// only a resource starts with a parent.
models::Value leaf(std::string_view id, models::Value label, models::Value url, std::string_view type,
                   models::Value parent, std::string_view icon) {
    return models::Value(models::Mapping{
        {"id", id},
        {"label", std::move(label)},
        {"url", std::move(url)},
        {"type", type},
        {"parent", std::move(parent)},
        {"icon", icon},
    });
}

}  // namespace

std::string_view type_name(MediaKind kind) {
    switch (kind) {
        case MediaKind::image:
            return "image";
        case MediaKind::video:
            return "video";
        case MediaKind::audio:
            return "audio";
        case MediaKind::text:
            return "text";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new kind is not handled.
    return "text";
}

std::string_view icon_of(MediaKind kind) {
    switch (kind) {
        case MediaKind::image:
            return "landscape";
        case MediaKind::video:
            return "smart_display";
        case MediaKind::audio:
            return "music_note";
        case MediaKind::text:
            return "notes";
    }
    // Pairs with the fallback in type_name, so such a value still gets a matching type and icon.
    return "notes";
}

models::Value folder_item(std::string_view id) {
    models::Value folder = leaf(id, new_folder_label, nullptr, "folder", nullptr, "folder");
    folder.mapping().set("children", models::List{});
    return folder;
}

models::Value resource_item(std::string_view id, models::Value label, models::Value url, models::Value parent) {
    return leaf(id, std::move(label), std::move(url), "resource", std::move(parent), "web_asset");
}

models::Value media_item(std::string_view id, std::string_view label, std::string_view path, MediaKind kind) {
    return leaf(id, label, path, type_name(kind), nullptr, icon_of(kind));
}

// The same record as media_item gives for a text file, apart from the fixed label.
models::Value note_item(std::string_view id, std::string_view path) {
    return leaf(id, note_label, path, type_name(MediaKind::text), nullptr, icon_of(MediaKind::text));
}

}  // namespace kestrova::lesson
