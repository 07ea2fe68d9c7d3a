// The pages' search on a generated product of Russian text: indexing time, the index's
// size against the text's, and the server's part of a query's latency (the query run
// and its snippets made), with the last word typed letter by letter as a person does.
// Two products are generated, one after the other:
//   flat — 56 words with ten endings drawn evenly, so every word stands on nearly every
//          page and every query matches nearly all of them; the hardest case, though no
//          text reads so;
//   zipf — words drawn by Zipf's law, as in real text: function words on every page,
//          the common words of a school physics course in their real forms, grouped by
//          topic, and a long tail of rare words (made of syllables; only their rarity
//          matters to the index).
// Usage: search_bench [pages] [scratch folder] [flat|zipf|both]
#include "search/search_index.hpp"
#include "search/search_query.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace search = kestrova::search;

// Page text and the queries a teacher types, for one kind of vocabulary.
struct Vocabulary {
    // Both vocabulary builders fill this struct by position, so the order of the fields matters:
    // the two word functions have the same type, and swapping them would still compile. The name
    // is a bare pointer, which both builders set to a string literal.
    const char* name;
    // Returns one sentence ending in a full stop and a space. The page number lets the text depend
    // on the page's topic: flat ignores it, zipf derives the topic from it.
    std::function<std::string(std::mt19937&, int page)> sentence;
    std::function<std::string(std::mt19937&)> query_word;
    std::function<std::string(std::mt19937&)> title_word;
};

// Queries and titles use these words bare; only sentences add an ending.
const std::vector<std::string> flat_words{
    "тело", "скорость", "движение", "сила", "масса", "плотность", "давление", "жидкость", "газ",
    "молекула", "вещество", "энергия", "работа", "мощность", "рычаг", "блок", "трение", "вес",
    "равнодействующая", "направление", "измерение", "прибор", "шкала", "деление", "опыт",
    "наблюдение", "физика", "природа", "явление", "закон", "паскаль", "архимед", "плавание",
    "воздух", "атмосфера", "барометр", "манометр", "насос", "поршень", "сосуд", "уровень",
    "равновесие", "момент", "механизм", "путь", "время", "единица", "величина", "значение",
    "температура", "диффузия", "кристалл", "твёрдое", "состояние", "взаимодействие", "притяжение"};
// Endings are glued on without regard to grammar, so "тело" can become "телоами". The empty one
// leaves the bare word, the form that queries use, in about one draw out of ten.
const std::vector<std::string> flat_endings{"", "а", "у", "ом", "е", "ы", "ов", "ами", "ах", "и"};

// One lambda supplies the words for sentences, queries and titles. It needs no capture because the
// word list has namespace scope, so copies of it are independent of this call.
Vocabulary flat_vocabulary() {
    const auto word = [](std::mt19937& random) { return flat_words[random() % flat_words.size()]; };
    return {"flat",
            [word](std::mt19937& random, int) {
                std::string text;
                // Six to fifteen words.
                const int length = 6 + static_cast<int>(random() % 10);
                for (int i = 0; i < length; ++i) {
                    if (i) text += ' ';
                    text += word(random) + flat_endings[random() % flat_endings.size()];
                }
                return text + ". ";
            },
            word, word};
}

const std::vector<std::string> function_words{
    "и", "в", "на", "с", "что", "не", "по", "к", "из", "а", "это", "как", "при", "для", "от",
    "то", "его", "же", "о", "так", "все", "или", "мы", "он", "она", "они", "если", "только",
    "когда", "также", "может", "этого", "которые", "который", "можно", "будет", "есть", "был",
    "этом", "между", "чем", "её", "их", "у", "до", "за", "под", "над", "через", "без", "более"};

// Each line a word and its forms; the first form is what a teacher types.
const std::vector<std::string> course_words{
    "тело тела телу телом телах", "скорость скорости скоростью", "движение движения движением движении",
    "сила силы силу силой сил", "масса массы массу массой", "плотность плотности плотностью",
    "давление давления давлением давлении", "жидкость жидкости жидкостью жидкостей", "газ газа газы газов",
    "молекула молекулы молекул молекулами", "вещество вещества веществ веществом", "энергия энергии энергию",
    "работа работы работу", "мощность мощности", "рычаг рычага рычаги", "блок блока блоки",
    "трение трения трением", "вес веса весом", "равнодействующая равнодействующей",
    "направление направления направлении", "измерение измерения измерений", "прибор прибора приборы приборов",
    "шкала шкалы шкале", "опыт опыта опыты опытов", "наблюдение наблюдения", "физика физики физике",
    "природа природы природе", "явление явления явлений", "закон закона законы", "паскаль паскаля",
    "архимед архимеда", "плавание плавания", "воздух воздуха воздухе", "атмосфера атмосферы атмосферное",
    "барометр барометра", "манометр манометра", "насос насоса", "поршень поршня", "сосуд сосуда сосудах",
    "уровень уровня", "равновесие равновесия", "момент момента", "механизм механизма механизмы",
    "путь пути", "время времени", "единица единицы", "величина величины величин", "значение значения",
    "температура температуры", "диффузия диффузии", "кристалл кристаллы", "твёрдое твёрдых",
    "состояние состояния", "взаимодействие взаимодействия", "притяжение притяжения", "ученик ученики",
    "учитель учителя", "задача задачи", "ответ ответы", "рисунок рисунке", "таблица таблицы",
    "формула формулы", "пример примеры", "вопрос вопросы", "вода воды водой", "лёд льда",
    "объём объёма объёмом", "площадь площади", "длина длины", "высота высоты", "глубина глубины",
    "поверхность поверхности", "опора опоры", "нить нити", "пружина пружины", "деформация деформации",
    "упругость упругости", "тяжесть тяжести", "земля земли", "луна луны", "солнце солнца",
    "свет света", "звук звука", "тепло тепла", "нагревание нагревания", "плавление плавления",
    "испарение испарения", "кипение кипения", "конденсация конденсации", "мензурка мензурки",
    "линейка линейки", "секундомер секундомера", "динамометр динамометра", "весы весов",
    "гиря гири", "груз груза грузом", "брусок бруска", "шар шара шаром", "цилиндр цилиндра",
    "частица частицы частиц", "атом атома атомов", "ядро ядра", "заряд заряда", "ток тока",
    "магнит магнита", "поле поля", "волна волны", "колебание колебания", "маятник маятника"};

// Keeps the order of course_words, so an index here is also the word's offset among the ranks in
// zipf_vocabulary. Element 0 of each entry is the form used for queries and titles. Each line must
// hold at least one word: an empty entry would make the modulo by forms.size() a division by zero.
std::vector<std::vector<std::string>> split_forms() {
    std::vector<std::vector<std::string>> words;
    for (const std::string& line : course_words) {
        std::istringstream forms(line);
        words.emplace_back();
        for (std::string form; forms >> form;) words.back().push_back(form);
    }
    return words;
}

// Rare words made of Russian syllables: the tail real text has, where a word stands on few pages.
std::vector<std::string> rare_words(std::size_t count) {
    static const std::vector<std::string> syllables{"ба", "ве", "ги", "до", "жу", "за", "ки", "ло", "ме", "ни",
                                                    "по", "ру", "са", "те", "фу", "ха", "це", "чи", "ша", "ю"};
    static const std::vector<std::string> endings{"", "а", "ы", "ой", "ами", "ость", "ение", "ский"};
    // A generator of its own with a fixed seed gives the same list for the same count, and
    // building the list takes no draws from the sequence that run uses for pages and queries.
    std::mt19937 random(3);
    std::vector<std::string> words;
    // Repeated words are kept, so count is the number of entries, not of distinct words.
    while (words.size() < count) {
        std::string word;
        // Two to four syllables; for example "ба" and "ве" with the ending "ость" give "бавеость".
        for (int s = 0, n = 2 + static_cast<int>(random() % 3); s < n; ++s) word += syllables[random() % syllables.size()];
        words.push_back(word + endings[random() % endings.size()]);
    }
    return words;
}

// Builds the tables once and shares them with the returned lambdas, so copying the Vocabulary or
// its functions copies pointers, not 30,000 strings. The tables live as long as one of those
// functions does.
Vocabulary zipf_vocabulary() {
    const auto course = std::make_shared<std::vector<std::vector<std::string>>>(split_forms());
    const auto rare = std::make_shared<std::vector<std::string>>(rare_words(30000));
    // Ranks: function words, then the course's words, then the rare ones.
    const std::size_t ranks = function_words.size() + course->size() + rare->size();
    std::vector<double> weights;
    // A rank's weight falls roughly as one over its position, and the 3.7 flattens the top: rank 0
    // weighs about 0.27, rank 1 about 0.21 and rank 9 about 0.08. discrete_distribution normalises
    // the weights itself, so they need not add up to one.
    for (std::size_t rank = 0; rank < ranks; ++rank) weights.push_back(1.0 / (static_cast<double>(rank) + 3.7));
    // Drawing from a distribution is a non-const operation, while the lambda's captures are const;
    // going through the pointer allows the draw without making the lambda mutable. How draws map
    // to ranks is left to the standard library, so the text can differ between implementations
    // even with the same seed.
    const auto zipf = std::make_shared<std::discrete_distribution<std::size_t>>(weights.begin(), weights.end());
    // Picks evenly among the word's listed forms, the first one included.
    const auto form_of = [course](std::mt19937& random, std::size_t word) {
        const auto& forms = (*course)[word];
        return forms[random() % forms.size()];
    };
    return {"zipf",
            [=](std::mt19937& random, int page) {
                // A page keeps to its topic: a tenth of its words from twelve of the course's.
                const std::size_t topic = static_cast<std::size_t>(page) / 25;
                std::string text;
                const int length = 6 + static_cast<int>(random() % 10);
                for (int i = 0; i < length; ++i) {
                    if (i) text += ' ';
                    // These words come on top of the course words that the Zipf draw below yields
                    // on any page.
                    if (random() % 10 == 0) {
                        // Each topic's window of twelve words starts seven after the previous one,
                        // so neighbours share five: topic 0 covers words 0 to 11, topic 1 covers 7
                        // to 18. The modulo wraps the window round at the end of the list.
                        text += form_of(random, (topic * 7 + random() % 12) % course->size());
                        continue;
                    }
                    std::size_t rank = (*zipf)(random);
                    if (rank < function_words.size()) {
                        text += function_words[rank];
                        continue;
                    }
                    // From here the rank counts from the first course word. With 51 function
                    // words, a drawn rank of 53 becomes 2, which is "движение"; what lies past the
                    // course words is shifted once more to index the rare ones.
                    rank -= function_words.size();
                    text += rank < course->size() ? form_of(random, rank) : (*rare)[rank - course->size()];
                }
                return text + ". ";
            },
            [course](std::mt19937& random) { return (*course)[random() % course->size()][0]; },
            [course](std::mt19937& random) { return (*course)[random() % course->size()][0]; }};
}

// Adds up the lengths of regular files at every depth, not the disk blocks they take. A missing
// folder makes the iterator throw.
std::uintmax_t folder_size(const std::filesystem::path& folder) {
    std::uintmax_t size = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) size += entry.file_size();
    return size;
}

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Generates the pages, indexes them, then times queries on the opened index, printing figures
// after each stage. The scratch folder is emptied first and removed on success, so it must hold
// nothing worth keeping; a return of 1 leaves it on disk.
int run(const Vocabulary& vocabulary, int page_count, const std::filesystem::path& scratch) {
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "pages");
    // One sequence makes the pages first and the queries after them, so changing the page count
    // also changes which queries are asked.
    std::mt19937 random(7);
    std::vector<search::PageSource> pages;
    std::uintmax_t html_bytes = 0;
    std::uintmax_t text_bytes = 0;
    for (int i = 0; i < page_count; ++i) {
        // The limit is in UTF-8 bytes, tags included; a Cyrillic letter takes two, so a page has
        // well under 3000 letters.
        std::string body;
        while (body.size() < 3000) body += "<p>" + vocabulary.sentence(random, i) + "</p>\n";
        // The number makes each title distinct even when the word repeats.
        const std::string title = vocabulary.title_word(random) + " " + std::to_string(i);
        const std::string html = "<!doctype html><html><head><title>" + title +
                                 "</title><style>p{margin:0}</style><script>let x = 1;</script></head><body><h1>" +
                                 title + "</h1>" + body + "</body></html>";
        const auto file = scratch / "pages" / ("p" + std::to_string(i) + ".html");
        // The temporary stream closes at the end of the statement, so the file is flushed before
        // write_index runs.
        std::ofstream(file, std::ios::binary) << html;
        html_bytes += html.size();
        // The body still carries its paragraph tags, which is why the text size is printed as
        // approximate.
        text_bytes += body.size();
        pages.push_back({"n" + std::to_string(i), title, file});
    }

    std::printf("словарь %s\n", vocabulary.name);
    // Only write_index is timed; generating and writing the pages is already done.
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
    std::size_t hits = 0;
    for (int q = 0; q < 200; ++q) {
        const std::string first = vocabulary.query_word(random);
        const std::string whole = first + " " + vocabulary.query_word(random);
        for (std::size_t length = 2; length <= whole.size(); length += 2) {
            const auto at = Clock::now();
            // The measured time includes copying the prefix and building the answer, but not
            // destroying the answer, which happens after the clock is read.
            const auto answer = search::search(*opened.database, whole.substr(0, length));
            latencies.push_back(milliseconds(Clock::now() - at));
            // More than 50 hits in one answer counts as a failure and ends the run without
            // printing latencies.
            if (answer.hits.size() > 50) return 1;
            hits += answer.hits.size();
        }
    }
    // The percentiles and the maximum taken from back() both rely on ascending order.
    std::sort(latencies.begin(), latencies.end());
    // Rounds the position down without interpolating: with 1000 samples, 0.95 gives index 949. The
    // list cannot be empty, since each of the 200 queries adds at least one sample.
    const auto percentile = [&](double p) { return latencies[static_cast<std::size_t>(p * (latencies.size() - 1))]; };
    std::printf("запросы по мере набора: %zu (в среднем %.1f результата), задержка сервера мс: медиана %.2f, "
                "95%% %.2f, 99%% %.2f, наибольшая %.2f\n",
                latencies.size(), static_cast<double>(hits) / latencies.size(), percentile(0.5), percentile(0.95),
                percentile(0.99), latencies.back());
    std::filesystem::remove_all(scratch);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int page_count = argc > 1 ? std::stoi(argv[1]) : 20000;
    const std::filesystem::path scratch =
        argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "kestrova-search-bench";
    const std::string which = argc > 3 ? argv[3] : "both";
    // The results are combined with |= so that a failure with one vocabulary does not stop the
    // other from running. Both use the same scratch folder, which works because the runs follow
    // one another and each starts by clearing it.
    int failed = 0;
    if (which == "flat" || which == "both") failed |= run(flat_vocabulary(), page_count, scratch);
    if (which == "zipf" || which == "both") failed |= run(zipf_vocabulary(), page_count, scratch);
    return failed;
}
