#pragma once
// The index of the lesson's item labels and notes, kept in the user's folder: one
// Xapian database, one document per item keyed by its id. For one thread only: the
// lesson search's worker owns it. A folder that is not a whole index of this kind,
// or one that fails while in use, is rebuilt from the lesson; an index another
// running program holds is left to it, and this one finds nothing meanwhile.
#include "lesson/searched_items.hpp"
#include "search/search_query.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::lesson {

class LessonIndex {
public:
    LessonIndex(std::filesystem::path folder, std::string user_directory);
    ~LessonIndex();
    LessonIndex(const LessonIndex&) = delete;
    LessonIndex& operator=(const LessonIndex&) = delete;

    // The index holds exactly these items afterwards: the new and the changed ones
    // indexed, those no longer there removed; unchanged ones are not read again.
    void sync(const std::vector<SearchedItem>& items);
    // The item indexed anew, its note read again.
    void update(const SearchedItem& item);
    [[nodiscard]] search::SearchAnswer search(std::string_view typed, const search::SearchLimits& limits = {});
    [[nodiscard]] bool is_open() const;

private:
    struct Database;
    void open();
    // Runs the change; an index found damaged meanwhile is rebuilt from the items
    // known, and the change runs once more.
    template <class Change>
    void changing(Change&& change);
    void rebuild();

    std::filesystem::path folder_;
    std::string user_directory_;
    std::unique_ptr<Database> database_;
    std::vector<SearchedItem> known_;  // the lesson as last given, what a rebuild indexes
};

}  // namespace kestrova::lesson
