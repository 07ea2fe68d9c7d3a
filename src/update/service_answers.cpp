#include "update/service_answers.hpp"

#include <stdexcept>

namespace kestrova::update {

nlohmann::json answer_json(std::string_view body, long status, const char* what) {
    // Copying and writing a JSON value recurses once per level: deeper answers are
    // refused while they are parsed, before anything is built of them.
    bool too_deep = false;
    const nlohmann::json::parser_callback_t limit_depth = [&too_deep](int depth, nlohmann::json::parse_event_t,
                                                                      nlohmann::json&) {
        if (static_cast<std::size_t>(depth) <= max_answer_depth) return true;
        too_deep = true;
        return false;
    };
    nlohmann::json document = nlohmann::json::parse(body, limit_depth, false);
    if (too_deep) throw std::runtime_error(std::string(what) + ": ответ вложен слишком глубоко");
    if (document.is_discarded()) {
        throw std::runtime_error(std::string(what) + ": ответ не JSON (статус " + std::to_string(status) + ")");
    }
    return document;
}

std::string token_of(const nlohmann::json& answer) {
    const auto token = answer.is_object() ? answer.find("access_token") : answer.end();
    if (!answer.is_object() || token == answer.end() || !token->is_string()) {
        throw std::runtime_error("в ответе на запрос токена нет access_token");
    }
    const auto& text = token->get_ref<const std::string&>();
    // It goes into a header line: a line break in it would start another header.
    if (text.find_first_of("\r\n") != std::string::npos) throw std::runtime_error("токен с переводом строки");
    return text;
}

nlohmann::json version_of(const nlohmann::json& answer) {
    if (!answer.is_array() || answer.empty()) throw std::runtime_error("в ответе о версии нет версии");
    return answer.front();
}

namespace {

void check_links(const nlohmann::json& answer) {
    if (!answer.is_array() || answer.empty()) throw std::runtime_error("в ответе о ссылках нет ни одной записи");
}

}  // namespace

nlohmann::json links_of(nlohmann::json answer) {
    check_links(answer);
    return answer;
}

std::string link_of(const nlohmann::json& links, std::string_view member) {
    check_links(links);
    const nlohmann::json& record = links.front();
    const auto found = record.is_object() ? record.find(member) : record.end();
    if (!record.is_object() || found == record.end() || found->is_null()) {
        throw std::runtime_error("в записи ссылок нет " + std::string(member));
    }
    const std::string* address = found->get_ptr<const std::string*>();
    if (address == nullptr) throw std::runtime_error("ссылка " + std::string(member) + " не текст");
    return *address;
}

}  // namespace kestrova::update
