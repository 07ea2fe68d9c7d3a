/*
 * Keeps a Xapian database in step with the lesson's items and answers typed searches from it.
 * Changes go through changing(), which opens the database if needed, runs the change and, on a
 * database error, has the folder deleted and known_ indexed afresh; so sync and update set known_
 * before they touch the index. A signature stored with each document tells which items can be
 * skipped. While the database cannot be opened, database_ is null and searches come back empty.
 */
#include "lesson/lesson_index.hpp"

#include "lesson/searched_note.hpp"
#include "search/text_document.hpp"

#include <spdlog/spdlog.h>
#include <xapian.h>

#include <algorithm>
#include <sstream>
#include <system_error>
#include <unordered_map>

namespace kestrova::lesson {
namespace {

namespace fs = std::filesystem;

constexpr Xapian::valueno signature_slot = 1;  // the search reads the id from slot 0
constexpr const char* format_key = "lesson_index_format";
// Compared with the value stored in the database: a different one makes open() delete the folder,
// so a new value here discards an existing index.
constexpr const char* format = "1";

// A word as typed, not a prefixed term (ids, stems), which the speller never offers.
bool is_word(const std::string& term) { return !term.empty() && !(term[0] >= 'A' && term[0] <= 'Z'); }

// The spelling data counts the items a word stands in, so a word that leaves the
// lesson with its last item is no longer suggested.
void count_spelling(Xapian::WritableDatabase& database, const Xapian::Document& document, bool adding) {
    for (auto term = document.termlist_begin(); term != document.termlist_end(); ++term) {
        const std::string word = *term;
        // The UTF-8 bytes of Cyrillic letters lie outside A to Z, so "кот" passes while a term
        // with a capital Latin prefix is skipped.
        if (!is_word(word)) continue;
        // Both ways count 1 per item, however often the word occurs in it, so removing undoes
        // exactly what adding did.
        if (adding) database.add_spelling(word, 1);
        else database.remove_spelling(word, 1);
    }
}

bool damaged(const fs::path& folder) {
    try {
        std::ostringstream report;
        // The check returns the number of errors found and throws when it cannot read the folder
        // as a database, which the catch below takes for damage as well.
        if (Xapian::Database::check(folder.string(), Xapian::DBCHECK_SHORT_TREE, &report) != 0) return true;
        const Xapian::Database database(folder.string(), Xapian::DB_BACKEND_GLASS);
        return database.get_metadata(format_key) != format;
    } catch (const Xapian::Error&) {
        return true;
    }
}

}  // namespace

struct LessonIndex::Database {
    Xapian::WritableDatabase items;
    Xapian::TermGenerator terms = search::russian_terms();

    // Must run before the stored document is replaced or deleted, since its terms tell which words
    // to count down. An item not yet indexed has no posting and changes nothing.
    void take_spelling_of(const std::string& id) {
        const std::string key = search::id_term(id);
        const auto posting = items.postlist_begin(key);
        if (posting != items.postlist_end(key)) count_spelling(items, items.get_document(*posting), false);
    }

    void put(const SearchedItem& item, const std::string& user_directory) {
        // The signature before the note is read: a note changed meanwhile is read again next time.
        const std::string signature = searched_item_signature(item, user_directory);
        Xapian::Document document =
            search::text_document(item.id, item.label, searched_note_text(item, user_directory), terms);
        document.add_value(signature_slot, signature);
        take_spelling_of(item.id);
        // With the old words already counted down, a label going from "кот дом" to "кот сад"
        // leaves "кот" as it was, "дом" one lower and "сад" one higher.
        count_spelling(items, document, true);
        items.replace_document(search::id_term(item.id), document);
    }

    void take_out(const std::string& id) {
        take_spelling_of(id);
        items.delete_document(search::id_term(id));
    }

    // With a, b and d indexed and a lesson of a (unchanged), b (changed) and c, a is skipped, b
    // and c are put and d is taken out.
    void index(const std::vector<SearchedItem>& lesson, const std::string& user_directory) {
        std::unordered_map<std::string, std::string> indexed;  // id → signature
        // The empty term's posting list runs over all documents.
        for (auto posting = items.postlist_begin(""); posting != items.postlist_end(""); ++posting) {
            const Xapian::Document document = items.get_document(*posting);
            indexed.emplace(document.get_value(0), document.get_value(signature_slot));
        }
        for (const SearchedItem& item : lesson) {
            const auto found = indexed.find(item.id);
            if (found != indexed.end()) {
                const bool current = found->second == searched_item_signature(item, user_directory);
                // Erased whether current or not, so that the entries left after the loop are the
                // ids the lesson no longer has.
                indexed.erase(found);
                if (current) continue;
            }
            put(item, user_directory);
        }
        for (const auto& [id, signature] : indexed) take_out(id);
        items.commit();
    }
};

LessonIndex::LessonIndex(fs::path folder, std::string user_directory)
    : folder_(std::move(folder)), user_directory_(std::move(user_directory)) {
    open();
}

LessonIndex::~LessonIndex() = default;

void LessonIndex::open() {
    // Closing first frees the write lock; otherwise opening the same folder below would run into
    // our own lock.
    database_.reset();
    std::error_code ignored;
    if (fs::exists(folder_, ignored) && damaged(folder_)) {
        spdlog::warn("Индекс поиска по уроку повреждён и строится заново: {}", folder_.string());
        fs::remove_all(folder_, ignored);
    }
    try {
        fs::create_directories(folder_.parent_path());
        auto database = std::make_unique<Database>(
            Database{Xapian::WritableDatabase(folder_.string(), Xapian::DB_CREATE_OR_OPEN | Xapian::DB_BACKEND_GLASS)});
        // Empty only in a database just created, since damaged() has turned away an existing one
        // without the format. Committed at once, so the next start recognises the folder even if
        // nothing was indexed.
        if (database->items.get_metadata(format_key).empty()) {
            database->items.set_metadata(format_key, format);
            database->items.commit();
        }
        // Set only after all the steps above succeeded, so an exception leaves database_ null.
        database_ = std::move(database);
    } catch (const Xapian::DatabaseLockError&) {
        // This handler has to stand before the one for Xapian::Error, its base class, which would
        // otherwise take the lock case too.
        spdlog::warn("Поиск по уроку недоступен: его индекс занят другой копией программы");
    } catch (const Xapian::Error& error) {
        spdlog::error("Индекс поиска по уроку не открыт: {}", folder_.string());
        spdlog::error("{}", error.get_description());
    } catch (const fs::filesystem_error& error) {
        spdlog::error("Индекс поиска по уроку не открыт: {}", folder_.string());
        spdlog::error("{}", error.what());
    }
}

void LessonIndex::rebuild() {
    database_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    open();
    if (!database_) return;
    try {
        database_->index(known_, user_directory_);
    } catch (const Xapian::Error& error) {
        spdlog::error("Индекс поиска по уроку не построен заново");
        spdlog::error("{}", error.get_description());
        // A partly filled index is not kept in use; the next change tries to open the folder
        // again.
        database_.reset();
    }
}

template <class Change>
void LessonIndex::changing(Change&& change) {
    if (!database_) open();
    if (!database_) return;
    try {
        change(*database_);
        return;
    } catch (const Xapian::DatabaseError& error) {
        // Control goes on to rebuild() after the try block, while the handler below returns and
        // leaves the database open.
        spdlog::warn("Индекс поиска по уроку повреждён и строится заново: {}", folder_.string());
        spdlog::warn("{}", error.get_description());
    } catch (const Xapian::Error& error) {
        spdlog::error("Поиск по уроку не обновлён");
        spdlog::error("{}", error.get_description());
        return;
    }
    rebuild();
}

void LessonIndex::sync(const std::vector<SearchedItem>& items) {
    known_ = items;
    changing([this](Database& database) { database.index(known_, user_directory_); });
}

void LessonIndex::update(const SearchedItem& item) {
    const auto known = std::find_if(known_.begin(), known_.end(), [&](const SearchedItem& k) { return k.id == item.id; });
    if (known != known_.end()) *known = item;
    else known_.push_back(item);
    changing([&](Database& database) {
        database.put(item, user_directory_);
        // index() commits by itself, a single put does not.
        database.items.commit();
    });
}

search::SearchAnswer LessonIndex::search(std::string_view typed, const search::SearchLimits& limits) {
    // Opened again by the next change, not by every key typed.
    if (!database_) return {};
    return search::search(database_->items, typed, limits);
}

bool LessonIndex::is_open() const { return database_ != nullptr; }

}  // namespace kestrova::lesson
