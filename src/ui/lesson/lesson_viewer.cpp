/*
 * Turns a lesson item's id into what the central area shows, and writes note edits back to disk. A
 * selection in the tree and a click on a folder's card both lead to load, which records the
 * current item, hides the last view and picks the next by the item's type. A note takes the
 * longest way: file checks, then either escaping or a cleaning round trip through the page, and
 * last the editor. Two members tie this together: showing_ grows with each item shown, so late
 * results can be dropped, and note_file_ names the file that edits may reach.
 */
#include "ui/lesson/lesson_viewer.hpp"

#include "lesson/lesson_media.hpp"
#include "lesson/note_text.hpp"
#include "lesson/resource_address.hpp"
#include "lesson/user_files.hpp"
#include "models/tree_lookup.hpp"
#include "models/utf8.hpp"
#include "models/whole_file.hpp"
#include "toolkit/tree_view.hpp"
#include "ui/content/folder_cards.hpp"
#include "ui/navigation/node_ids.hpp"
#include "ui/shared/page_scripts.hpp"

#include <spdlog/spdlog.h>

#include <array>
#include <chrono>
#include <system_error>
#include <utility>

namespace kestrova::ui {
namespace {

namespace fs = std::filesystem;

// How long the page may take to clean a note before it is shown.
constexpr std::chrono::seconds cleaning_limit{10};

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> card_icons = {{
    {"image", "landscape"},
    {"video", "smart_display"},
    {"audio", "music_note"},
    {"text", "notes"},
    {"folder", "folder_open"},
}};

std::string_view card_icon(std::string_view type) {
    for (const auto& [known, icon] : card_icons)
        if (known == type) return icon;
    return "folder_open";
}

const std::string largest_note_text = std::to_string(lesson::largest_note / (1024 * 1024)) + " МиБ";
const std::string too_large_to_show = "Заметка больше " + largest_note_text + " и не показана";
const std::string too_large_to_save =
    "Заметка больше " + largest_note_text + " и не сохранена: уменьшите её, например уберите картинку";

void pause_players(toolkit::Page& page) { page.run_js(std::string(scripts::pause_players_js)); }

bool has_children(const models::Mapping& item) {
    const models::Value* children = item.find("children");
    return children && children->is_list() && !children->list().empty();
}

// What an item of that type shows; a folder without children, like an item of no
// known type, leaves the area empty.
ShownView shown_view_of(std::string_view type, bool with_children) {
    // Folder has no row here because its view depends on its children: with one child it gives
    // cards, with an empty list nothing.
    constexpr std::array<std::pair<std::string_view, ShownView>, 5> views = {{
        {"resource", ShownView::frame},
        {"image", ShownView::picture},
        {"video", ShownView::video},
        {"audio", ShownView::audio},
        {"text", ShownView::note},
    }};
    for (const auto& [known, view] : views)
        if (known == type) return view;
    return type == "folder" && with_children ? ShownView::cards : ShownView::nothing;
}

}  // namespace

LessonViewer::LessonViewer(toolkit::Page& page, const state::RunSettings& run, state::Documents& documents,
                           const LessonViewParts& parts)
    : page_(page), run_(run), documents_(documents), parts_(parts) {
    parts.views.editor.on("update:modelValue", [this](toolkit::EventArgs event) { save_note(event.text()); });
}

void LessonViewer::load(const std::string& id) {
    models::BaseData& lesson = documents_.lesson;
    const models::Mapping* item = models::find_node(*lesson.data, id);
    lesson.name_cur = item ? item->get("label") : models::Value();
    lesson.cur_id = models::Value(id);
    select_in_lesson_tree(lesson.cur_id);
    parts_.counter.show(lesson.cur_id);
    parts_.header.show_titles_of(lesson.cur_id, lesson);
    if (follow_) follow_(id);

    // From here on a change in the editor belongs to no note, until a note is shown.
    ++showing_;
    cleared_ = false;
    note_file_.reset();
    const ContentViews& views = parts_.views;
    views.hide_media_and_cards();
    views.frame_holder.visible(false);
    // A hidden player goes on sounding, so hiding the views is not enough.
    pause_players(page_);
    if (!item) {
        views.shown->show({});
        return;
    }
    const std::string type = models::node_text(*item, "type");
    const std::string url = models::node_text(*item, "url");
    if (type == "resource") {
        // A refused address never reaches the page: the frame shows a missing resource.
        const std::optional<std::string> path = lesson::resource_address_path(url);
        views.show_frame(run_.server_address() + path.value_or(std::string(lesson::missing_resource_path)), id);
    } else if (type == "image") {
        show_media(views.picture, url);
    } else if (type == "video") {
        show_media(views.video, url);
    } else if (type == "audio") {
        show_media(views.audio, url);
    } else if (type == "text") {
        show_note(*item, url);
    } else if (type == "folder") {
        show_folder(id);
    }
    // Once the view is in the page, so that what is laid over it finds it there.
    views.shown->show({shown_view_of(type, has_children(*item)), ShownTree::lesson, id});
}

// The capture is awaited first, while cur_id and the frame still belong to the item being left;
// load changes both. A null id is no new choice: the tree view goes back to the current item and
// nothing is reloaded.
boost::asio::awaitable<void> LessonViewer::select(models::Value id) {
    co_await parts_.capture.capture(StateTree::lesson);
    if (id.is_null()) {
        select_in_lesson_tree(documents_.lesson.cur_id);
        co_return;
    }
    parts_.views.empty_frame();
    parts_.capture.drop_pending_restore();
    load(models::text_of(id));
    parts_.capture.restore(StateTree::lesson);
}

// Brings the area in line after the lesson's tree has changed. If the current item is gone, the
// area is cleared once and later calls leave it so; if the item is back after a clearing, it is
// loaded anew. A folder is reloaded each time, since its cards mirror its children. Another item
// still in place is left alone, so a note being typed is not reset.
void LessonViewer::show_changed_lesson() {
    const models::BaseData& lesson = documents_.lesson;
    const std::string id = models::text_of(lesson.cur_id);
    const models::Mapping* item = id.empty() ? nullptr : models::find_node(*lesson.data, id);
    if (item == nullptr) {
        if (!cleared_) clear_shown();
        return;
    }
    if (cleared_ || models::node_text(*item, "type") == "folder") load(id);
}

// cur_id keeps the missing item's id, so if the item returns, show_changed_lesson finds it and
// loads it.
void LessonViewer::clear_shown() {
    ++showing_;
    // Before the editor is emptied below: were the file still set, a change event carrying the
    // empty text would overwrite the note.
    note_file_.reset();
    cleared_ = true;
    const ContentViews& views = parts_.views;
    views.hide_media_and_cards();
    views.cards.clear();
    views.frame_holder.visible(false);
    views.empty_frame();
    pause_players(page_);
    for (toolkit::Element* media : {&views.picture, &views.video, &views.audio}) media->remove_prop("src");
    views.editor.props({{"modelValue", ""}, {"readonly", true}});
    views.shown->show({});
    // The item is gone from the tree: no position, no titles of its own.
    parts_.counter.show(documents_.lesson.cur_id);
    parts_.header.show_main_title();
}

void LessonViewer::follow_with(std::function<void(const std::string& id)> follow) { follow_ = std::move(follow); }

void LessonViewer::show_media(toolkit::Element& view, const std::string& url) {
    // A file outside the lesson folder is not the route's to serve: the view stays empty.
    view.prop("src", lesson::media_address(url, run_.user_directory).value_or(""));
    view.visible(true);
}

// Each refusal returns with note_file_ still empty from load, so no edit can reach the file. Only
// text that has passed the checks goes on towards the editor.
void LessonViewer::show_note(const models::Mapping& item, const std::string& url) {
    const std::optional<fs::path> file = lesson::file_inside(run_.user_directory, url);
    if (!file) {
        spdlog::warn("Заметка вне папки урока не показана: {}", url);
        show_note_refused("Заметка лежит вне папки урока и не показана");
        return;
    }
    std::error_code error;
    // Looks at the entry itself, not at what a link points to. A symbolic link, even a dangling
    // one, therefore exists but is no regular file, and is refused below instead of being created
    // through or read.
    const fs::file_status status = fs::symlink_status(*file, error);
    std::string text;
    if (!fs::exists(status)) {
        if (const models::Status made = models::write_whole_file(file->string(), ""); !made) {
            spdlog::error("Ошибка записи {}", file->string());
            spdlog::error("{}", made.reason());
            show_note_refused("Заметку не удалось создать");
            return;
        }
    } else if (!fs::is_regular_file(status)) {
        spdlog::error("Заметка {} не прочитана: это не файл", file->string());
        show_note_refused("Заметку не удалось прочитать");
        return;
    } else if (fs::file_size(*file, error) > lesson::largest_note && !error) {
        // A file of exactly the limit still passes. When the size cannot be read, file_size
        // returns its largest value and sets error, so the second half of the condition sends the
        // file on to the read, where a failure is handled.
        spdlog::warn("Заметка {} больше {} байт и не показана", file->string(), lesson::largest_note);
        show_note_refused(too_large_to_show);
        return;
    } else {
        models::Expected<std::string> read = models::read_whole_file(file->string());
        if (!read) {
            spdlog::error("Заметка {} не прочитана", file->string());
            spdlog::error("{}", read.reason());
            show_note_refused("Заметку не удалось прочитать");
            return;
        }
        text = std::move(*read);
    }
    // Refused rather than shown for editing: a save replaces the whole file, so the bytes that
    // could not be decoded would be lost.
    if (!models::is_valid_utf8(text)) {
        spdlog::warn("Заметка {} не в кодировке UTF-8: показана пустой и не изменяется", file->string());
        show_note_refused("Заметка не в кодировке UTF-8: она показана пустой и не изменяется");
        return;
    }
    note_write_failed_ = false;
    if (lesson::reads_as_plain_text(item, text)) {
        // Plain text, escaped: nothing in it can be markup, so it needs no cleaning.
        std::string html = lesson::plain_text_as_html(text);
        // Checked again because escaping lengthens the text: a less-than sign of one byte becomes
        // an entity of four, so a file under the limit can end up over it, and save_note would
        // then refuse its changes.
        if (html.size() > lesson::largest_note) {
            spdlog::warn("Текст {} в виде HTML больше {} байт и не показан", file->string(), lesson::largest_note);
            show_note_refused(too_large_to_show);
            return;
        }
        put_in_editor(std::move(html), *file);
        return;
    }
    // load is no coroutine and cannot await the page, so the cleaning starts from a timer with no
    // delay. showing_ is copied now, to be compared when the answer comes; file and text are
    // handed over by value, as the coroutine outlives this call.
    page_.timer(std::chrono::milliseconds(0), [this, showing = showing_, file = *file, text = std::move(text)] {
        return put_note_in_editor(showing, file, text);
    });
}

// The note's HTML may come from someone else's archive: the page cleans it before it
// goes into the editor, and the editor writes into the note only once it shows it.
boost::asio::awaitable<void> LessonViewer::put_note_in_editor(std::uint64_t showing, fs::path file, std::string html) {
    const std::string clean_note = "(" + std::string(scripts::clean_note_js) + ")(" + toolkit::js_literal(html) + ")";
    const toolkit::JsResult cleaned = co_await page_.eval_js(clean_note, cleaning_limit);
    // Compared before anything else: if the note began as showing 7 and another item has made it 8
    // meanwhile, the answer is dropped, with no notice about a note the user has left.
    if (showing != showing_) co_return;
    // A failed or timed-out call and an answer that is no string end alike: the uncleaned HTML is
    // not shown in its place. Only the failed call has a reason to log.
    if (!cleaned || !cleaned->is_string()) {
        spdlog::error("Заметка {} не показана: страница не очистила её текст", file.string());
        if (!cleaned) spdlog::error("{}", cleaned.reason());
        show_note_refused("Заметку не удалось показать");
        co_return;
    }
    std::string clean = cleaned->get<std::string>();
    if (clean.size() > lesson::largest_note) {
        spdlog::warn("Заметка {} после очистки больше {} байт и не показана", file.string(), lesson::largest_note);
        show_note_refused(too_large_to_show);
        co_return;
    }
    put_in_editor(std::move(clean), std::move(file));
}

// The one place that gives note_file_ a value. From here on save_note writes to that file, so a
// new way of showing a note must do its checks before it calls this.
void LessonViewer::put_in_editor(std::string html, fs::path file) {
    parts_.views.editor.props({{"modelValue", std::move(html)}, {"readonly", false}});
    parts_.views.editor.visible(true);
    note_file_ = std::move(file);
}

void LessonViewer::show_note_refused(const std::string& notice) {
    parts_.views.editor.props({{"modelValue", ""}, {"readonly", true}});
    parts_.views.editor.visible(true);
    page_.notify(notice, "negative");
}

// Runs on each change the editor sends and replaces the whole file. The limit is the one show_note
// applies, so no note is written that would be refused as too large when next opened.
void LessonViewer::save_note(const std::string& html) {
    if (!note_file_) return;
    if (html.size() > lesson::largest_note) {
        spdlog::error("Заметка {} не сохранена: в ней больше {} байт", note_file_->string(), lesson::largest_note);
        note_not_saved(too_large_to_save);
        return;
    }
    const models::Status written = models::write_whole_file(note_file_->string(), html);
    if (written) {
        note_write_failed_ = false;
        if (note_saved_) note_saved_(models::text_of(documents_.lesson.cur_id));
        return;
    }
    spdlog::error("Ошибка записи {}", note_file_->string());
    spdlog::error("{}", written.reason());
    note_not_saved("Заметка не сохранена: " + written.reason());
}

void LessonViewer::after_note_saved(std::function<void(const std::string& id)> told) { note_saved_ = std::move(told); }

// Five failed saves in a row give five log entries, written by save_note, but one notice.
void LessonViewer::note_not_saved(const std::string& notice) {
    // Once until a save succeeds again: every key typed would repeat it.
    if (!note_write_failed_) page_.notify(notice, "negative");
    note_write_failed_ = true;
}

// Makes one card per child that is a mapping, in the list's order. The grid is emptied first, so a
// folder whose children are missing or not a list keeps no cards of the folder before it.
void LessonViewer::show_folder(const std::string& id) {
    const ContentViews& views = parts_.views;
    views.show_empty_cards();
    const models::Mapping* folder = models::find_node(*documents_.lesson.data, id);
    const models::Value* children = folder ? folder->find("children") : nullptr;
    if (!children || !children->is_list()) return;
    const std::string server = run_.server_address();
    for (const models::Value& child : children->list()) {
        if (!child.is_mapping()) continue;
        const models::Mapping& node = child.mapping();
        const std::string type = models::node_text(node, "type");
        const std::string label = models::node_text(node, "label");
        toolkit::Element* card = nullptr;
        if (type != "resource") {
            card = &add_icon_card(views.cards, card_icon(type), label, type == "folder");
        } else if (const auto path = lesson::resource_address_path(models::node_text(node, "url"))) {
            card = &add_resource_card(views.cards, *path, "resource", label, server);
        } else {
            // As a resource whose thumbnail is missing: no picture from that address.
            card = &add_icon_card(views.cards, type_icon(type), label, false);
        }
        // The id is copied into the handler, because the node may be changed or removed before the
        // click comes. An id no longer in the tree makes load empty the area.
        card->on("click", [this, child_id = models::node_text(node, "id")] { load(child_id); });
    }
}

void LessonViewer::select_in_lesson_tree(const models::Value& id) {
    toolkit::Element& view = parts_.tree_tabs.lesson_tree;
    toolkit::tree_select(view, json_of(id));
    const std::string parent = id.is_text() ? models::parent_of(id.as_text(), documents_.lesson) : std::string();
    if (!parent.empty()) toolkit::tree_expand(view, parent);
}

}  // namespace kestrova::ui
