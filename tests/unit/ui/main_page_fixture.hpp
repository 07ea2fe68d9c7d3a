#pragma once
// A main page built over a product made from a JSON tree, with a real page and a
// recording socket: events in, messages out.
#include "lesson/my_lesson.hpp"
#include "models/json_text.hpp"
#include "state/program_state.hpp"
#include "toolkit/page.hpp"
#include "ui/main_page/main_page.hpp"

#include "temp_dir.hpp"
#include "toolkit/recording_socket.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ui::testing {

using toolkit::Element;
using toolkit::Json;
using toolkit::PageTransport;

// Throws with the parser's reason, so that a slip in a test's JSON is reported as such and an
// empty result is never dereferenced.
inline models::Value parsed(std::string_view json) {
    auto value = models::parse_json(json);
    if (!value) throw std::runtime_error("JSON: " + value.reason());
    return *value;
}

// A product tree whose first topic is "Введение" (t1), opening with the resource
// "Что изучает физика" (r101): further nodes of that topic follow it, further
// top-level nodes follow the topic, each list starting with a comma.
inline std::string intro_product(std::string_view more_in_topic = "", std::string_view more_topics = "") {
    std::string tree = R"([
  {"id": "t1", "label": "Введение", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "r101", "label": "Что изучает физика", "url": "/resources/intro/what.html", "type": "lesson", "parent": "t1"})";
    tree += more_in_topic;
    tree += "]}";
    tree += more_topics;
    tree += "\n]";
    return tree;
}

// Two resources in a folder: the pen over the first, off over the folder; "r2" to move to.
constexpr std::string_view two_resources_product = R"([
  {"id": "t1", "label": "Введение", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "r1", "label": "Что изучает физика", "url": "/resources/intro/what.html", "type": "lesson", "parent": "t1"},
    {"id": "r2", "label": "Измерения", "url": "/resources/intro/measure.html", "type": "lesson", "parent": "t1"}]}
])";

inline state::ProgramState make_state(std::string_view tree_json, const std::string& folder,
                                      std::string date_build = "20.05.2024") {
    models::Record record;
    record.built = true;
    record.fields.set("name", "Физика. 7 класс");
    record.fields.set("p_name", "Интерактивные ресурсы «Физика. 7 класс»");
    record.fields.set("short_name", "physics7");
    record.fields.set("version", "1.2.3");
    record.fields.set("date_build", std::move(date_build));
    record.fields.set("tree", parsed(tree_json));
    models::AppData data_app(folder);
    data_app.data.push_back(models::Value(std::move(record)));
    models::ProductData product(data_app.data.front().record_ptr());
    state::ProgramState state(std::move(data_app), product);
    state.run.port = 8123;
    state.run.application_path = folder;
    state.run.main_title = "Физика. 7 класс";
    state.run.full_name = "Интерактивные ресурсы «Физика. 7 класс»";
    state.run.program_directory = folder;
    state.run.user_directory = folder + "/my_lesson";
    std::filesystem::create_directories(state.run.user_directory);
    state.documents.product_tree.data = state.documents.product.tree();
    state.documents.lesson.data->push_back(lesson::my_lesson());
    return state;
}

class MainPageFixture {
public:
    // Reading folder here is sound only because it is declared before state: members are
    // initialised in the order of their declaration.
    explicit MainPageFixture(std::string_view tree_json, std::string date_build = "20.05.2024")
        : state(make_state(tree_json, folder.path().string(), std::move(date_build))) {}

    void build() { ui = build_main_page(*page, state); }
    void connect() {
        PageTransport::render(*page);
        PageTransport::attach(*page, socket);
    }
    // The page in a window wide enough for the drawer beside the frame: it opens the
    // drawer as it starts, and says so.
    void build_and_connect() {
        build();
        connect();
        page_opens_drawer(true);
        socket->sent.clear();
    }
    // The page opened or closed the left drawer itself.
    void page_opens_drawer(bool open) {
        event(ui->tree_tabs.drawer, "update:modelValue", Json::array({open}));
        settle();
    }
    void event(const Element& element, const std::string& name, Json args = Json::array()) {
        PageTransport::receive(
            *page, Json({{"type", "event"}, {"id", element.id()}, {"name", name}, {"args", std::move(args)}}).dump());
    }
    // Runs a change as a handler does (here in a timer's), then the rest of the turn.
    template <class Change>
    void in_handler(Change change) {
        bool done = false;
        page->timer(0, [&done, change]() -> boost::asio::awaitable<void> {
            change();
            done = true;
            co_return;
        });
        if (!toolkit::testing::run_until(loop, [&done] { return done; })) throw std::runtime_error("не дождались");
        settle();
    }
    void settle() { toolkit::testing::settle(loop); }
    template <class F>
    void spawn(F f) {
        boost::asio::co_spawn(loop, std::move(f), boost::asio::detached);
    }

    // The scripts sent so far, in order.
    [[nodiscard]] std::vector<std::string> scripts() const {
        std::vector<std::string> out;
        for (const auto& message : socket->of_type("js")) out.push_back(message["code"].get<std::string>());
        return out;
    }

    test::TempDir folder;
    state::ProgramState state;
    boost::asio::io_context loop;
    std::shared_ptr<toolkit::Page> page = std::make_shared<toolkit::Page>(loop, "main");
    std::shared_ptr<toolkit::testing::RecordingSocket> socket = std::make_shared<toolkit::testing::RecordingSocket>();
    std::shared_ptr<MainPage> ui;
};

// Every element below root, depth first, root included.
inline std::vector<Element*> descendants(Element& root) {
    std::vector<Element*> out;
    std::vector<Element*> pending{&root};
    while (!pending.empty()) {
        Element* element = pending.back();
        pending.pop_back();
        out.push_back(element);
        auto children = element->children();
        // Children go on the stack in reverse so that the first is popped first: for children a
        // and b, b is pushed, then a, and a's whole subtree is listed before b.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    return out;
}

// The first element below root with that tag whose text or label is given.
inline Element* find_labelled(Element& root, std::string_view tag, std::string_view label) {
    for (Element* element : descendants(root))
        if (element->tag() == tag && (element->text() == label || element->prop("label") == Json(label)))
            return element;
    return nullptr;
}

// A style property of an element.
inline std::optional<std::string> style_of(const Element& element, std::string_view property) {
    return element.style_value(property);
}

// Puts a line break after each text that is not empty, the last included: texts "a", "" and "b"
// give "a\nb\n".
inline std::string joined_text(Element& root) {
    std::string out;
    for (Element* element : descendants(root))
        if (!element->text().empty()) out += element->text() + "\n";
    return out;
}

}  // namespace kestrova::ui::testing
