#pragma once
// A main page over a small product whose resource pages exist as files, and a page
// side that answers the state captures as a resource page would: with its state,
// with a failure, or not at all.
#include "main_page_fixture.hpp"
#include "ui/shared/page_scripts.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestrova::ui::testing {

// t1 holds three resources, t2 a folder whose only child is a resource, r3 is a
// resource at the top level; r323's file is missing.
inline constexpr std::string_view navigation_tree = R"([
  {"id": "t1", "label": "Введение", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "r101", "label": "Что изучает физика", "url": "/resources/intro/what.html", "type": "lesson", "parent": "t1"},
    {"id": "r102", "label": "Измерения", "url": "/resources/intro/measure.html", "type": "lesson", "parent": "t1"},
    {"id": "r103", "label": "Цена деления", "url": "/resources/intro/quiz.html", "type": "build", "parent": "t1"}]},
  {"id": "t2", "label": "Вещество", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "f21", "label": "Диффузия", "url": null, "type": "folder", "parent": "t2", "children": [
      {"id": "r211", "label": "Модель диффузии", "url": "/resources/matter/diffusion.html", "type": "model", "parent": "f21"}]},
    {"id": "r323", "label": "Сила трения", "url": "/resources/forces/friction.html", "type": "lesson", "parent": "t2"}]},
  {"id": "r3", "label": "Отдельный ресурс", "url": "/resources/r3.html", "type": "lesson", "parent": null}
])";

inline constexpr const char* app_uid = "kestrova_phys7";

enum class PageAnswers { with_state, with_failure, never };

class NavigationFixture : public MainPageFixture {
public:
    NavigationFixture() : MainPageFixture(navigation_tree) {
        state.documents.product.record().fields.set("app_uid", app_uid);
        for (const char* url :
             {"/resources/intro/what.html", "/resources/intro/measure.html", "/resources/intro/quiz.html",
              "/resources/matter/diffusion.html", "/resources/r3.html"}) {
            const auto file = folder.path() / std::string(url).substr(1);
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << "<!doctype html><title>ресурс</title>";
        }
    }

    static std::string key(const std::string& id) { return std::string(app_uid) + "_state_" + id; }

    // Runs the loop until done() holds, answering every capture the page is asked
    // for as `answers` says; false when the limit passed first.
    template <class Done>
    bool drive(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        return toolkit::testing::run_until(
            loop,
            [&] {
                answer_captures();
                return done();
            },
            limit);
    }

    // Runs a handler to its end on the loop, and the loop turn after it.
    template <class Handler>
    bool run_handler(Handler handler, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        bool finished = false;
        spawn([&finished, handler]() -> boost::asio::awaitable<void> {
            co_await handler();
            finished = true;
        });
        const bool ended = drive([&] { return finished; }, limit);
        settle();
        return ended;
    }

    [[nodiscard]] std::vector<Json> sent_scripts(std::string_view code) const {
        std::vector<Json> out;
        for (const auto& message : socket->of_type("js"))
            if (message["code"] == code) out.push_back(message);
        return out;
    }
    [[nodiscard]] std::size_t captures_asked() const { return sent_scripts(scripts::capture_state_js).size(); }
    // The restore scripts sent, in order.
    [[nodiscard]] std::vector<std::string> restores() const {
        const std::string head = "(" + std::string(scripts::restore_state_js) + ")(";
        std::vector<std::string> out;
        for (const auto& code : scripts())
            if (code.rfind(head, 0) == 0) out.push_back(code);
        return out;
    }
    // The state text a restore script hands the page.
    static std::string restored_text(const std::string& restore) {
        const std::string head = "(" + std::string(scripts::restore_state_js) + ")(";
        return Json::parse(restore.substr(head.size(), restore.size() - head.size() - 1)).get<std::string>();
    }

    // The source of the resource frame, or empty when none is in htmlB.
    [[nodiscard]] std::string frame_source() const {
        for (auto* child : ui->views.frame_holder.children())
            if (child->prop("id") == "center_iframe") return child->prop("src").get<std::string>();
        return {};
    }

    PageAnswers answers = PageAnswers::with_state;
    Json answer = "{\"шаг\": 2}";
    std::string failure = "у страницы ресурса нет App.serializer.serialize()";

private:
    void answer_captures() {
        const auto requests = sent_scripts(scripts::capture_state_js);
        for (; answered_ < requests.size(); ++answered_) {
            const Json& request = requests[answered_]["request"];
            if (answers == PageAnswers::with_state)
                PageTransport::receive(*page,
                                       Json({{"type", "js_result"}, {"request", request}, {"value", answer}}).dump());
            else if (answers == PageAnswers::with_failure)
                PageTransport::receive(*page,
                                       Json({{"type", "js_result"}, {"request", request}, {"error", failure}}).dump());
        }
    }

    std::size_t answered_ = 0;
};

}  // namespace kestrova::ui::testing
