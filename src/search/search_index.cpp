/*
 * Builds a Xapian index from a list of HTML pages and opens one again after checking it. A page
 * goes from read_page through visible_text and text_document into a database under a temporary
 * sibling name, which takes the target's name once it is committed and closed. The catalogue
 * version is stored as metadata on writing and compared on opening, so an index stamped with
 * another version is reported as stale. Pages that cannot be read or are nested too deep are
 * counted as skipped, and the build goes on.
 */
#include "search/search_index.hpp"

#include "search/page_text.hpp"
#include "search/text_document.hpp"

#include <spdlog/spdlog.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace kestrova::search {
namespace {

std::optional<std::string> read_page(const std::filesystem::path& file, std::size_t max_bytes) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        // A page the catalogue names but the product lacks is told where it is opened.
        spdlog::info("Страницы нет, в поиск не вошла: {}", file.string());
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(file, error);
    if (error) {
        spdlog::warn("Страница не прочитана для поиска: {}", file.string());
        return std::nullopt;
    }
    // Tested before the buffer is allocated, so an oversized page costs no memory. With the
    // default limit a page of exactly 4194304 bytes is still taken.
    if (size > max_bytes) {
        spdlog::warn("Страница слишком велика для поиска, пропущена: {}", file.string());
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string html(size, '\0');
    // All size bytes must arrive: a file that did not open, or shrank after it was measured, fails
    // here. An empty file passes as an empty page.
    if (!in.read(html.data(), static_cast<std::streamsize>(size))) {
        spdlog::warn("Страница не прочитана для поиска: {}", file.string());
        return std::nullopt;
    }
    return html;
}

// Extends the folder's own name: "data/index" with ".tmp-build" gives "data/index.tmp-build". The
// shared parent lets a finished build be put in place by a rename.
std::filesystem::path sibling(const std::filesystem::path& folder, std::string_view suffix) {
    return folder.parent_path() / (folder.filename().string() + std::string(suffix));
}

}  // namespace

IndexSummary write_index(const std::filesystem::path& folder, const std::vector<PageSource>& pages,
                         std::string_view catalogue_version, const IndexProgress& progress) {
    IndexSummary summary;
    const auto building = sibling(folder, ".tmp-build");
    const auto previous = sibling(folder, ".tmp-old");
    std::error_code ignored;
    std::filesystem::remove_all(building, ignored);
    std::filesystem::remove_all(previous, ignored);
    try {
        std::filesystem::create_directories(folder.parent_path());
        Xapian::WritableDatabase database(building.string(), Xapian::DB_CREATE_OR_OVERWRITE);
        Xapian::TermGenerator terms = russian_terms();
        terms.set_database(database);
        // Spelling data goes into the database set above, so both settings must precede the first
        // indexed text. The suggestions that search gives come from this data.
        terms.set_flags(Xapian::TermGenerator::FLAG_SPELLING);
        const TextLimits limits;
        std::size_t done = 0;
        for (const PageSource& page : pages) {
            if (auto html = read_page(page.file, limits.max_bytes)) {
                const PageText text = visible_text(*html, limits);
                if (text.outcome == TextOutcome::taken) {
                    // Keyed by the id term, so a repeated id replaces the earlier document, while
                    // summary.pages counts both.
                    database.replace_document(id_term(page.id), text_document(page.id, page.label, text, terms));
                    ++summary.pages;
                } else {
                    spdlog::warn("Страница слишком глубоко вложена для поиска, пропущена: {}", page.file.string());
                    ++summary.skipped;
                }
            } else {
                ++summary.skipped;
            }
            // Skipped pages count as done too, so done reaches pages.size() on the last page.
            if (progress && !progress(++done, pages.size())) {
                database.close();
                std::filesystem::remove_all(building, ignored);
                return summary;
            }
        }
        database.set_metadata(std::string(catalogue_version_key), std::string(catalogue_version));
        database.commit();
        database.close();
    } catch (const Xapian::Error& error) {
        // Unwinding has already closed the database, so its folder can be removed. Xapian::Error
        // does not derive from std::exception, hence the two handlers.
        spdlog::error("Ошибка при построении поискового индекса");
        spdlog::error("{}", error.get_description());
        std::filesystem::remove_all(building, ignored);
        return summary;
    } catch (const std::exception& error) {
        spdlog::error("Ошибка при построении поискового индекса");
        spdlog::error("{}", error.what());
        std::filesystem::remove_all(building, ignored);
        return summary;
    }
    std::error_code error;
    // A directory cannot be renamed over one that has files in it, so the old index is moved aside
    // first. With no old index, error stays clear and the next rename runs directly.
    if (std::filesystem::exists(folder)) std::filesystem::rename(folder, previous, error);
    if (!error) std::filesystem::rename(building, folder, error);
    if (error) {
        spdlog::error("Поисковый индекс не записан: {}", error.message());
        std::filesystem::remove_all(building, ignored);
        return summary;
    }
    std::filesystem::remove_all(previous, ignored);
    summary.written = true;
    return summary;
}

OpenedIndex open_index(const std::filesystem::path& folder, std::string_view catalogue_version) {
    OpenedIndex opened;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return opened;
    try {
        // The check reads every table, so a cut or altered file is found before use.
        std::ostringstream report;
        if (Xapian::Database::check(folder.string(), Xapian::DBCHECK_SHORT_TREE, &report) != 0) {
            opened.state = IndexState::damaged;
            return opened;
        }
        Xapian::Database database(folder.string(), Xapian::DB_BACKEND_GLASS);
        // A key that was never set reads as an empty string, so an index without the stamp is
        // stale for any non-empty version.
        if (database.get_metadata(std::string(catalogue_version_key)) != catalogue_version) {
            opened.state = IndexState::stale;
            return opened;
        }
        opened.state = IndexState::ready;
        opened.database = std::move(database);
    } catch (const Xapian::Error&) {
        opened.state = IndexState::damaged;
    }
    return opened;
}

}  // namespace kestrova::search
