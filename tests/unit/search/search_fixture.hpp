/*
 * Builds a real index on disk for the search tests: pages are written as HTML files into a
 * temporary folder, write_index reads them from there, and open gives a database over the result.
 * The index lies in a subfolder beside the pages, so tests can reach the page files through its
 * parent path.
 */
#pragma once
// A small generated product: a few resource pages written as files, and their index.
#include "search/search_index.hpp"
#include "temp_dir.hpp"

#include <fstream>
#include <string>
#include <vector>

namespace kestrova::test {

struct FixturePage {
    std::string id;
    std::string label;
    std::string html;
};

inline std::vector<FixturePage> physics_pages() {
    return {
        {"speed", "Скорость",
         "<html><head><title>Скорость</title></head><body><h1>Скорость движения</h1>"
         "<p>Скорость показывает, какой путь тело проходит за единицу времени.</p></body></html>"},
        {"force", "Сила",
         "<html><body><h2>Равнодействующая сила</h2><p>Равнодействующая заменяет все силы, "
         "действующие на тело. Её направление зависит от сил.</p><script>var скорость = 1;</script></body></html>"},
        {"bodies", "Тела и вещества",
         "<html><body><p>Всё, что нас окружает, называют физическими телами. "
         "Тела движутся с разной скоростью. Учёные слово фюзис переводили как природа.</p></body></html>"},
        {"ice", "Лёд и вода", "<html><body><p>Лёд тает, вода замерзает при нуле градусов.</p></body></html>"},
    };
}

class IndexedProduct {
public:
    explicit IndexedProduct(const std::vector<FixturePage>& pages = physics_pages()) {
        std::vector<search::PageSource> sources;
        for (const auto& page : pages) {
            const auto file = folder_.path() / (page.id + ".html");
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete before write_index reads it.
            std::ofstream(file, std::ios::binary) << page.html;
            sources.push_back({page.id, page.label, file});
        }
        summary_ = search::write_index(index(), sources, "1.0 test");
    }

    [[nodiscard]] std::filesystem::path index() const { return folder_.path() / "search"; }
    [[nodiscard]] const search::IndexSummary& summary() const { return summary_; }
    // The version must equal the one given to write_index, as open_index calls an index of another
    // version stale. The result is dereferenced unchecked.
    [[nodiscard]] Xapian::Database open() const { return *search::open_index(index(), "1.0 test").database; }

private:
    // Declared first, so the folder exists before the constructor body writes into it.
    TempDir folder_;
    search::IndexSummary summary_;
};

}  // namespace kestrova::test
