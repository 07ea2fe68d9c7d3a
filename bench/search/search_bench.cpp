// The pages' search on a generated product of Russian text: indexing time, the index's
// size against the text's, and the server's part of a query's latency (the query run
// and its snippets made), with the last word typed letter by letter as a person does.
// Usage: search_bench [pages] [scratch folder]
#include "search/search_index.hpp"
#include "search/search_query.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace search = kestrova::search;

const std::vector<std::string> words{
    "тело", "скорость", "движение", "сила", "масса", "плотность", "давление", "жидкость", "газ",
    "молекула", "вещество", "энергия", "работа", "мощность", "рычаг", "блок", "трение", "вес",
    "равнодействующая", "направление", "измерение", "прибор", "шкала", "деление", "опыт",
    "наблюдение", "физика", "природа", "явление", "закон", "паскаль", "архимед", "плавание",
    "воздух", "атмосфера", "барометр", "манометр", "насос", "поршень", "сосуд", "уровень",
    "равновесие", "момент", "механизм", "путь", "время", "единица", "величина", "значение",
    "температура", "диффузия", "кристалл", "твёрдое", "состояние", "взаимодействие", "притяжение"};
const std::vector<std::string> endings{"", "а", "у", "ом", "е", "ы", "ов", "ами", "ах", "и"};

std::string sentence(std::mt19937& random) {
    std::string text;
    const int length = 6 + static_cast<int>(random() % 10);
    for (int i = 0; i < length; ++i) {
        if (i) text += ' ';
        text += words[random() % words.size()] + endings[random() % endings.size()];
    }
    return text + ". ";
}

std::uintmax_t folder_size(const std::filesystem::path& folder) {
    std::uintmax_t size = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) size += entry.file_size();
    return size;
}

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int page_count = argc > 1 ? std::stoi(argv[1]) : 20000;
    const std::filesystem::path scratch =
        argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "kestrova-search-bench";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "pages");

    std::mt19937 random(7);
    std::vector<search::PageSource> pages;
    std::uintmax_t html_bytes = 0;
    std::uintmax_t text_bytes = 0;
    for (int i = 0; i < page_count; ++i) {
        std::string body;
        while (body.size() < 3000) body += "<p>" + sentence(random) + "</p>\n";
        const std::string title = words[random() % words.size()] + " " + std::to_string(i);
        const std::string html = "<!doctype html><html><head><title>" + title +
                                 "</title><style>p{margin:0}</style><script>let x = 1;</script></head><body><h1>" +
                                 title + "</h1>" + body + "</body></html>";
        const auto file = scratch / "pages" / ("p" + std::to_string(i) + ".html");
        std::ofstream(file, std::ios::binary) << html;
        html_bytes += html.size();
        text_bytes += body.size();
        pages.push_back({"n" + std::to_string(i), title, file});
    }

    const auto started = Clock::now();
    const auto summary = search::write_index(scratch / "search", pages, "bench");
    const auto indexing = Clock::now() - started;
    const auto index_bytes = folder_size(scratch / "search");
    std::printf("страниц %zu, HTML %.1f МиБ, текст около %.1f МиБ\n", summary.pages, html_bytes / 1048576.0,
                text_bytes / 1048576.0);
    std::printf("индексирование: %.1f с (%.0f страниц/с)\n", milliseconds(indexing) / 1000,
                summary.pages / (milliseconds(indexing) / 1000));
    std::printf("индекс: %.1f МиБ, %.2f от HTML, %.2f от текста\n", index_bytes / 1048576.0,
                static_cast<double>(index_bytes) / html_bytes, static_cast<double>(index_bytes) / text_bytes);

    const auto opened = search::open_index(scratch / "search", "bench");
    if (opened.state != search::IndexState::ready) {
        std::printf("индекс не открыт\n");
        return 1;
    }
    // Every prefix of two-word queries, as they arrive while typing.
    std::vector<double> latencies;
    for (int q = 0; q < 200; ++q) {
        const std::string first = words[random() % words.size()];
        const std::string second = words[random() % words.size()];
        const std::string whole = first + " " + second;
        for (std::size_t length = 2; length <= whole.size(); length += 2) {
            const auto at = Clock::now();
            const auto answer = search::search(*opened.database, whole.substr(0, length));
            latencies.push_back(milliseconds(Clock::now() - at));
            if (answer.hits.size() > 50) return 1;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    const auto percentile = [&](double p) { return latencies[static_cast<std::size_t>(p * (latencies.size() - 1))]; };
    std::printf("запросы по мере набора: %zu, задержка сервера мс: медиана %.2f, 95%% %.2f, 99%% %.2f, наибольшая %.2f\n",
                latencies.size(), percentile(0.5), percentile(0.95), percentile(0.99), latencies.back());
    std::filesystem::remove_all(scratch);
    return 0;
}
