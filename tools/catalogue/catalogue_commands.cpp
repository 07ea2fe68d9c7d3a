/*
 * Runs the dump, make, check and index commands over catalogue and tree files. The dispatcher
 * picks a command by its name and an exact argument count, then hands on the two streams. Dump,
 * make and check work on stream content, which is either tagged values or a single text holding a
 * tree document; make chooses between these by the first key of its JSON. Each command stops at
 * the first failure with a message on err and status 1, and writes to out only on success.
 */
#include "catalogue_commands.hpp"

#include "models/catalogue.hpp"
#include "models/json_text.hpp"
#include "models/object_stream.hpp"
#include "models/tree_document.hpp"
#include "models/whole_file.hpp"
#include "search/catalogue_pages.hpp"
#include "search/search_index.hpp"
#include "tagged_json.hpp"

namespace kestrova::tools {

using namespace kestrova::models;

namespace {

constexpr const char* usage =
    "Использование:\n"
    "  kestrova-catalogue dump FILE         содержимое файла как JSON\n"
    "  kestrova-catalogue make IN.json OUT  каталог (или файл дерева) из такого JSON\n"
    "  kestrova-catalogue check FILE        проверить каталог или файл дерева\n"
    "  kestrova-catalogue index FOLDER      поисковый индекс страниц продукта в FOLDER/_internal/search\n";

// Sorts the input of make: an object whose first key lacks '$' is a tree document, as in {"data":
// [...]}, while {"$record": ...} or a top-level list is tagged JSON. An empty object counts as a
// tree document, so it never reaches from_tagged.
bool is_tree_document_source(const Value& json) {
    return json.is_mapping() && (json.mapping().empty() || !json.mapping().entries().front().first.starts_with('$'));
}

// Counts the mappings that walk_tree visits, nested ones included as far as it descends, not just
// the length of the top list.
std::size_t count_nodes(const List& nodes) {
    std::size_t n = 0;
    walk_tree(nodes, [&](const Mapping&) { ++n; });
    return n;
}

int dump(const std::string& path, std::ostream& out, std::ostream& err) {
    auto content = read_stream_file(path);
    if (!content) {
        err << "Ошибка: " << content.reason() << "\n";
        return 1;
    }
    // Starts as a failure only because one of the two branches below must fill it.
    Expected<Value> shown = Failure{};
    // The tree form is tried first: to_tagged would accept its single text too, but would show the
    // whole document as one quoted JSON string.
    if (auto document = tree_document_in(*content)) shown = *document;
    else shown = to_tagged(*content);
    if (!shown) {
        err << "Ошибка: " << shown.reason() << "\n";
        return 1;
    }
    auto text = to_json(*shown, 2);
    if (!text) {
        err << "Ошибка: " << text.reason() << "\n";
        return 1;
    }
    out << *text << "\n";
    return 0;
}

int make(const std::string& in_path, const std::string& out_path, std::ostream& out, std::ostream& err) {
    auto source = read_whole_file(in_path);
    if (!source) {
        err << "Ошибка: " << source.reason() << "\n";
        return 1;
    }
    auto json = parse_json(*source);
    if (!json) {
        err << "Ошибка в " << in_path << ": " << json.reason() << "\n";
        return 1;
    }
    Value content;
    if (is_tree_document_source(*json)) {
        auto text = to_json(*json);
        // The text about to be stored goes through the same recogniser that dump and check use, so
        // make refuses a tree document they would not know again.
        if (!text || !tree_document_in(Value(*text))) {
            err << "Ошибка в " << in_path << ": документ дерева должен содержать список объектов «data»\n";
            return 1;
        }
        content = Value(std::move(*text));
    } else {
        auto value = from_tagged(*json);
        if (!value) {
            err << "Ошибка в " << in_path << ": " << value.reason() << "\n";
            return 1;
        }
        content = std::move(*value);
    }
    // Nothing is written before this point, so bad input leaves an existing output file untouched.
    if (Status written = write_stream_file(out_path, content); !written) {
        err << "Ошибка сохранения " << out_path << ": " << written.reason() << "\n";
        return 1;
    }
    out << "Записан " << out_path << "\n";
    return 0;
}

int check(const std::string& path, std::ostream& out, std::ostream& err) {
    auto content = read_stream_file(path);
    if (!content) {
        err << "Ошибка: " << content.reason() << "\n";
        return 1;
    }
    if (is_catalogue(*content)) {
        std::size_t nodes = 0;
        for (const Value& record : content->list()) {
            // The first faulty record ends the check, and no totals are printed.
            if (auto fault = path_fields_fault(record.record())) {
                err << "Ошибка: " << *fault << "\n";
                return 1;
            }
            // A record with no tree, or with one that is not a list, still counts as a product and
            // adds no nodes.
            const Value* tree = record.record().fields.find("tree");
            if (tree && tree->is_list()) nodes += count_nodes(tree->list());
        }
        out << "Каталог: продуктов " << content->list().size() << ", узлов дерева " << nodes << "\n";
        return 0;
    }
    if (auto document = tree_document_in(*content)) {
        // The unchecked find relies on tree_document_in accepting only documents with a "data"
        // list.
        out << "Файл дерева: узлов " << count_nodes(document->mapping().find("data")->list()) << "\n";
        return 0;
    }
    err << "Ошибка: поток цел, но это не каталог (список записей ProductData) и не файл дерева "
           "(один текст с документом дерева); в нём "
        << kind_name(content->kind()) << "\n";
    return 1;
}

// The product folder holds _internal/app.data and resources/, as installed.
int index(const std::string& folder, std::ostream& out, std::ostream& err) {
    AppData catalogue(folder);
    if (!catalogue.load_data()) {
        err << "Ошибка: каталог " << folder << "/_internal/app.data не прочитан\n";
        return 1;
    }
    const auto product = catalogue.product();
    if (!product) {
        err << "Ошибка: в каталоге нет продукта\n";
        return 1;
    }
    const auto pages = search::catalogue_pages(*product, folder);
    const auto target = std::filesystem::path(folder) / "_internal" / "search";
    const auto summary = search::write_index(target, pages.pages, pages.version);
    // Skipped pages do not fail the command; they are only reported in the summary line.
    if (!summary.written) {
        err << "Ошибка: поисковый индекс не записан\n";
        return 1;
    }
    out << "Записан " << target.string() << ": страниц " << summary.pages << ", пропущено " << summary.skipped << "\n";
    return 0;
}

}  // namespace

int run_catalogue_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 2 && args[0] == "dump") return dump(args[1], out, err);
    if (args.size() == 3 && args[0] == "make") return make(args[1], args[2], out, err);
    if (args.size() == 2 && args[0] == "check") return check(args[1], out, err);
    if (args.size() == 2 && args[0] == "index") return index(args[1], out, err);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << usage;
        return 0;
    }
    // Usage goes to err with status 2 here, which sets a wrong call apart from a command that ran
    // and failed with 1; asking for help prints the same text to out with 0.
    err << usage;
    return 2;
}

}  // namespace kestrova::tools
