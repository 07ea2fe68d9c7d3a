/*
 * Changes the lesson tree in memory and the lesson file on disk as one step. An edit first copies
 * the tree, then changes it in place and passes the copy to saved, which writes the file or puts
 * the copy back. A new item's own file is stored before the tree names it and dropped again if the
 * save fails; a removed item's files are touched only after the save succeeded. A Deletion carries
 * the removed nodes and the kept files from remove_undoably to either restore or
 * delete_kept_files.
 */
#include "lesson/lesson_editor.hpp"

#include "lesson/drawing_store.hpp"
#include "lesson/item_placement.hpp"
#include "lesson/lesson_item_kinds.hpp"
#include "lesson/lesson_tree.hpp"
#include "lesson/media_types.hpp"
#include "lesson/my_lesson.hpp"
#include "lesson/note_text.hpp"
#include "lesson/upload_name.hpp"
#include "lesson/user_files.hpp"
#include "models/whole_file.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

namespace kestrova::lesson {
namespace {

namespace fs = std::filesystem;

std::string added(std::string_view label) { return "Вы добавили «" + std::string(label) + "» в «Мой урок»"; }

// The tree is as it was before the edit: the view is refreshed back to it.
EditOutcome save_failure() {
    EditOutcome outcome;
    outcome.changed = true;
    outcome.failed = true;
    outcome.notice = Notice{save_failed_text, "negative"};
    return outcome;
}

// A file that is already gone is no error, and a failed removal is passed over in silence.
void drop_received(const fs::path& received) {
    std::error_code ignored;
    fs::remove(received, ignored);
}

// Takes every item with the id out of the forest, each with where it stood; a removed
// item's children go with it and are not searched.
std::vector<RemovedItem> take_out_all(models::List& top_level, std::string_view id) {
    std::vector<RemovedItem> taken;
    // The lists still to search, each with the id of the node holding it. The top level has an
    // empty holder, which restore reads back as the top level.
    std::vector<std::pair<models::List*, std::string>> lists{{&top_level, std::string()}};
    while (!lists.empty()) {
        // Moved out before the pop, which destroys the entry.
        auto [list, holder] = std::move(lists.back());
        lists.pop_back();
        for (std::size_t i = 0; i < list->size();) {
            models::Value& node = (*list)[i];
            if (node.is_mapping() && id_of(node) == id) {
                // The index is not advanced, as the next node slides into place i. In a, x, x, b
                // both x are recorded at position 1; restore inserts them in reverse, each at 1,
                // and the old order returns.
                taken.push_back({take_child(*list, i), holder, i});
                continue;
            }
            if (node.is_mapping())
                if (models::List* children = children_of(node.mapping()))
                    lists.emplace_back(children, std::string(id_of(node)));
            ++i;
        }
    }
    return taken;
}

// The file of a removed item is deleted at once when it cannot be kept aside.
void delete_now(const fs::path& file) {
    std::error_code failed;
    fs::remove(file, failed);
    if (failed) {
        spdlog::error("Ошибка удаления {}", file.string());
        spdlog::error("{}", failed.message());
    }
}

// Whether an item still in the tree refers to the file. Only urls that end in the
// file's own name are brought to one spelling and compared.
bool still_referred_to(const models::List& top_level, const fs::path& file) {
    // The cheap test of the ending spares building and normalising a path for each url in the
    // tree.
    const std::string name = file.filename().string();
    bool found = false;
    models::walk_tree(top_level, [&](const models::Mapping& node) {
        const models::Value url = node.get("url");
        if (!url.is_text() || !url.as_text().ends_with(name)) return models::Walk::into;
        // Normalising works on the text alone: "u/./a.t" becomes "u/a.t". The file passed in must
        // already be in that form, or equal paths would not match.
        found = fs::path(std::string(url.as_text())).lexically_normal() == file;
        return found ? models::Walk::stop : models::Walk::into;
    });
    return found;
}

// The kept drawings of the removed items and of everything they held go aside with
// them, but for an id some item left in the tree still has.
void keep_drawings_aside(const std::vector<RemovedItem>& removed, const models::List& top_level,
                         const std::string& user_directory, std::vector<KeptFile>& kept) {
    // Gathered into a list so that item_drawing_names can walk the removed nodes together with all
    // they held.
    models::List taken;
    for (const RemovedItem& item : removed) taken.push_back(item.item);
    // The tree must already be without the removed items: were they still in it, their names would
    // count as in use and no drawing would be moved.
    const std::unordered_set<std::string> still_there = item_drawing_names(top_level);
    const fs::path kept_folder = kept_aside_folder(user_directory);
    for (const std::string& name : item_drawing_names(taken)) {
        if (still_there.contains(name)) continue;
        const fs::path file = fs::path(user_directory) / name;
        std::error_code ignored;
        // An item need not have a drawing, and keep_aside would log an error for a file that is
        // not there.
        if (!fs::exists(fs::symlink_status(file, ignored))) continue;
        if (std::optional<KeptFile> aside = keep_aside(kept_folder, file)) kept.push_back(std::move(*aside));
        else delete_now(file);
    }
}

// A plain text too large to be shown gets no mark: it would never be shown anyway.
void mark_uploaded_text(models::Mapping& item, const std::string& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    // A text of exactly largest_note bytes still gets its mark. A size that cannot be had leaves
    // the item unmarked without a word in the log.
    if (error || size > largest_note) return;
    const models::Expected<std::string> content = models::read_whole_file(file);
    // The upload is not refused for this: the item is added all the same, only without the mark.
    if (!content) {
        spdlog::warn("Текст {} не прочитан: он будет показан как HTML", file);
        spdlog::warn("{}", content.reason());
        return;
    }
    mark_plain_text(item, *content);
}

}  // namespace

// A file that cannot be deleted is logged by delete_kept and does not keep the others from being
// deleted.
void delete_kept_files(const Deletion& deletion) {
    for (const KeptFile& file : deletion.files) delete_kept(file);
}

LessonEditor::LessonEditor(models::BaseData& lesson, std::string user_directory, std::mt19937& random)
    : lesson_(lesson), user_directory_(std::move(user_directory)), random_(random) {}

std::string LessonEditor::lesson_file() const { return user_directory_ + "/my_lesson.m"; }

std::string LessonEditor::user_file(std::string_view name) const { return user_directory_ + "/" + std::string(name); }

// The copy has to be deep: edits change nodes in place, and nodes shared with the copy would
// change along with the tree, leaving nothing to go back to.
models::List LessonEditor::tree_copy() const { return std::move(models::deep_copy(models::Value(lesson_.data)).list()); }

// The copy must have been taken before the first change of the edit. On failure the prepared
// outcome is dropped, its notice included, so that the user is not told of an addition that was
// undone.
EditOutcome LessonEditor::saved(models::List before, EditOutcome done) {
    if (lesson_.save(lesson_file())) return done;
    *lesson_.data = std::move(before);
    return save_failure();
}

// The shared end of adding a resource, a note or an uploaded file. The item arrives complete, with
// its id and any marks, so that one save covers it. The placed id and the silent selection come
// from place_new_item, which picks the spot by the selection.
EditOutcome LessonEditor::place(std::string_view selection, models::Value item, std::string notice) {
    models::List before = tree_copy();
    const Placement placement = place_new_item(lesson_, selection, std::move(item));
    EditOutcome outcome;
    outcome.changed = true;
    outcome.placed = placement.id;
    outcome.placed_selected_silently = placement.selected_silently;
    outcome.notice = Notice{std::move(notice)};
    return saved(std::move(before), std::move(outcome));
}

EditOutcome LessonEditor::add_resource(const models::BaseData& products, std::string_view selection) {
    // With nothing chosen among the products the outcome is empty: no change, no notice and no
    // save.
    if (!products.cur_id.is_text() || products.cur_id.as_text().empty()) return {};
    const std::string_view id = products.cur_id.as_text();
    const models::Value url = products.id_url_dict().get(id);
    // An entry without a text url is a topic, not a resource, and is refused before the tree is
    // copied.
    if (!url.is_text()) {
        EditOutcome refused;
        refused.notice = Notice{"В урок можно добавить только ресурс, но не тему", "negative"};
        return refused;
    }
    const models::Value label = products.id_name_dict().get(id);
    models::Value item = resource_item(new_item_id(random_), label, url, products.id_par_dict().get(id));
    return place(selection, std::move(item), added(label.is_text() ? label.as_text() : std::string_view()));
}

// Takes no selection: a folder goes to the end of the lesson root. Unlike place, it does not
// report the new id in the outcome.
EditOutcome LessonEditor::add_folder() {
    models::List before = tree_copy();
    append_child(lesson_root(*lesson_.data), folder_item(new_item_id(random_)));
    EditOutcome outcome;
    outcome.changed = true;
    outcome.notice = Notice{added(new_folder_label)};
    return saved(std::move(before), std::move(outcome));
}

// The empty note file is written first, so the lesson file never names a note that has not been
// created. The file is named after the item's id, with ".t" added.
EditOutcome LessonEditor::add_text_note(std::string_view selection) {
    const std::string id = new_item_id(random_);
    const std::string path = user_file(id + ".t");
    if (const models::Status written = models::write_whole_file(path, ""); !written) {
        spdlog::error("Ошибка записи {}", path);
        spdlog::error("{}", written.reason());
        EditOutcome failed = save_failure();
        // save_failure asks for a refresh of the view, but here the tree has not been touched yet.
        failed.changed = false;
        return failed;
    }
    EditOutcome outcome = place(selection, note_item(id, path), "Вы добавили «Текстовую заметку» в «Мой урок»");
    // The tree is back to its old state, so no item names the new file.
    if (outcome.failed) drop_received(path);
    return outcome;
}

// Takes over the received file: each refusal and a failed store remove it. The outcomes differ: a
// bad name gives a notice without the failed flag, an unsupported kind gives both, and a failed
// store sets the flag with no notice, leaving the reason to the log.
EditOutcome LessonEditor::add_received_file(std::string_view selection, std::string_view sent_name,
                                            const fs::path& received) {
    const std::optional<std::string> name = plain_upload_name(sent_name);
    if (!name) {
        drop_received(received);
        EditOutcome refused;
        refused.notice = Notice{"Файл не добавлен: недопустимое имя файла", "negative"};
        return refused;
    }
    // The kind is judged by the name plain_upload_name returned, not by the name as it was sent.
    const std::optional<MediaKind> kind = media_kind_of(*name);
    if (!kind) {
        // Refused with what the box takes, as the box itself refuses such a name.
        drop_received(received);
        EditOutcome refused;
        refused.failed = true;
        refused.notice = Notice{upload_box_takes_text(), "negative"};
        return refused;
    }
    const models::Expected<std::string> stored = store_received_file(user_directory_, *name, received);
    if (!stored) {
        spdlog::error("Ошибка записи {}", user_file(*name));
        spdlog::error("{}", stored.reason());
        drop_received(received);
        EditOutcome failed;
        failed.failed = true;
        return failed;
    }
    // The item is labelled with the name of the upload, while its url is built from the name the
    // file was stored under; the two need not be the same.
    models::Value item = media_item(new_item_id(random_), *name, user_file(*stored), *kind);
    // Marked before place, so that the mark is in the tree when it is saved.
    if (*kind == MediaKind::text && is_plain_text_name(*name)) mark_uploaded_text(item.mapping(), user_file(*stored));
    EditOutcome outcome = place(selection, std::move(item), added(*name));
    // A name of its own: no other item refers to the file.
    if (outcome.failed) drop_received(user_file(*stored));
    return outcome;
}

// Gives nothing for an empty selection, an id the lesson does not have or an item whose label is
// empty or not text.
std::optional<std::string> LessonEditor::label_to_rename(std::string_view selection) const {
    if (selection.empty()) return std::nullopt;
    const models::Value label = lesson_.id_name_dict().get(selection);
    if (!label.is_text() || label.as_text().empty()) return std::nullopt;
    return std::string(label.as_text());
}

// Each node reached with this id gets the label. The children of a match are not searched, so a
// node inside it with the same id keeps its own. The tree is saved and reported as changed even
// when nothing matched.
EditOutcome LessonEditor::rename(std::string_view id, std::string_view label) {
    models::List before = tree_copy();
    std::vector<models::List*> lists{lesson_.data.get()};
    while (!lists.empty()) {
        models::List& list = *lists.back();
        lists.pop_back();
        for (models::Value& node : list) {
            if (!node.is_mapping()) continue;
            if (id_of(node) == id) node.mapping().set("label", label);
            else if (models::List* children = children_of(node.mapping())) lists.push_back(children);
        }
    }
    EditOutcome outcome;
    outcome.changed = true;
    return saved(std::move(before), std::move(outcome));
}

// Goes the whole way of remove_undoably and then gives up the undo. Without a deletion (nothing
// selected, the lesson root, a failed save, an unknown id) the outcome passes through as it is.
EditOutcome LessonEditor::remove(std::string_view selection) {
    EditOutcome outcome = remove_undoably(selection);
    if (!outcome.deletion) return outcome;
    // Final at once: no toast offers to take it back.
    delete_kept_files(*outcome.deletion);
    outcome.deletion.reset();
    outcome.notice.reset();
    return outcome;
}

EditOutcome LessonEditor::remove_undoably(std::string_view selection) {
    EditOutcome outcome;
    if (selection.empty()) return outcome;
    // The root is not taken out; the caller is told to ask about a new lesson instead, and the
    // tree stays as it is.
    if (selection == lesson_root_id) {
        outcome.ask_new_lesson = true;
        return outcome;
    }
    models::List before = tree_copy();
    Deletion deletion;
    // An unknown id takes nothing out. The lesson is then still saved and reported as changed, but
    // with no notice and no deletion to undo.
    deletion.items = take_out_all(*lesson_.data, selection);
    outcome.changed = true;
    // The files go only once the lesson file no longer names them.
    outcome = saved(std::move(before), std::move(outcome));
    if (outcome.failed) return outcome;
    for (const RemovedItem& removed : deletion.items) {
        const models::Value url = removed.item.mapping().get("url");
        if (!url.is_text() || url.as_text().empty()) continue;
        // Not each url names a file of this folder: an item made by add_resource carries the url
        // of the product. Without a path inside the folder, nothing is moved or deleted.
        const std::optional<fs::path> file = file_inside(user_directory_, url.as_text());
        if (!file) {
            // Names the folder yet leads out of it: someone else's lesson file tried.
            if (url.as_text().find(user_directory_) != std::string_view::npos)
                spdlog::warn("Файл вне папки урока не удалён: {}", url.as_text());
            continue;
        }
        // Two items may share one file, and it stays as long as an item in the tree names it. This
        // relies on the removed items being out of the tree already.
        if (still_referred_to(*lesson_.data, *file)) continue;
        std::error_code ignored;
        // Two removed items can also name the same file: the first moves it away, and the second
        // finds nothing here and goes on. A link is deleted itself, not its target, and cannot be
        // brought back by an undo.
        if (!fs::is_regular_file(fs::symlink_status(*file, ignored))) {
            if (fs::exists(fs::symlink_status(*file, ignored))) delete_now(*file);
            continue;
        }
        if (std::optional<KeptFile> kept = keep_aside(kept_aside_folder(user_directory_), *file))
            deletion.files.push_back(std::move(*kept));
        else
            delete_now(*file);
    }
    // The drawings join the same list as the items' files, so restore and delete_kept_files handle
    // both alike.
    keep_drawings_aside(deletion.items, *lesson_.data, user_directory_, deletion.files);
    if (!deletion.items.empty()) {
        // Several items may have shared the id; the notice names the first one taken out.
        const models::Value label = deletion.items.front().item.mapping().get("label");
        outcome.notice = Notice{"Вы удалили «" + std::string(label.is_text() ? label.as_text() : "") + "» из «Мой урок»"};
        outcome.deletion = std::move(deletion);
    }
    return outcome;
}

// Brings back the items, saves, and only then brings back the files. The tree may have been edited
// since the deletion, so a missing holder or a shorter list is expected and gives the item another
// place rather than an error.
EditOutcome LessonEditor::restore(const Deletion& deletion) {
    models::List before = tree_copy();
    // Backwards: each item goes back into its list as that list stood when it was taken.
    for (auto removed = deletion.items.rbegin(); removed != deletion.items.rend(); ++removed) {
        models::List* list = lesson_.data.get();
        if (!removed->holder.empty()) {
            models::Mapping* holder = find_item(*lesson_.data, removed->holder);
            // Its folder went meanwhile: the item comes back at the end of the lesson root.
            if (holder == nullptr) {
                append_child(lesson_root(*lesson_.data), removed->item);
                continue;
            }
            list = children_of(*holder);
            // The holder is still there but has no child list to insert into, so the old position
            // means nothing and the item is simply appended.
            if (list == nullptr) {
                append_child(*holder, removed->item);
                continue;
            }
        }
        // The position is capped at the list's present length: an item taken from position 5 goes
        // to the end of a list that now has 3 nodes, where an uncapped iterator would point
        // outside it.
        list->insert(list->begin() + static_cast<std::ptrdiff_t>(std::min(removed->position, list->size())),
                     removed->item);
    }
    EditOutcome outcome;
    outcome.changed = true;
    outcome = saved(std::move(before), std::move(outcome));
    // The files come back only with a lesson file that names them again.
    if (!outcome.failed)
        for (const KeptFile& file : deletion.files) put_back(file);
    return outcome;
}

// Empties the same list object and puts a fresh root in it, so that there is again a first node
// for lesson_root to return. The files of the old items are not touched here.
EditOutcome LessonEditor::start_new_lesson() {
    models::List before = tree_copy();
    lesson_.data->clear();
    lesson_.data->push_back(my_lesson());
    EditOutcome outcome;
    outcome.changed = true;
    outcome.notice =
        Notice{"Вы «Новый урок» он будет храниться в разделе «Мой урок» до тех пор пока вы не создадите новый",
               "positive", true};
    return saved(std::move(before), std::move(outcome));
}

// The result of move_node is not looked at: a step with nowhere to go, or no selection, still ends
// in a save and a refresh.
EditOutcome LessonEditor::move(std::string_view selection, MoveDirection direction) {
    models::List before = tree_copy();
    if (!selection.empty()) move_node(*lesson_.data, selection, direction);
    // The step may have put the node into another container, so the references are brought up to
    // date before the parent is looked up below and before the tree is saved.
    refresh_parent_references(*lesson_.data);
    EditOutcome outcome;
    outcome.changed = true;
    if (!selection.empty()) {
        const models::Value parent = lesson_.id_par_dict().get(selection);
        // The id of the parent after the move, so that the view can open the container the node
        // went into.
        if (parent.is_text()) outcome.expand = std::string(parent.as_text());
    }
    return saved(std::move(before), std::move(outcome));
}

}  // namespace kestrova::lesson
