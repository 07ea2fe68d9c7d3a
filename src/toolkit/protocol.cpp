/*
 * Builds each server message as a JSON object marked by its "type", and turns client text into one
 * alternative of ClientMessage. The builders only return Json; to_text() makes the text to send.
 * Parsing narrows step by step, from depth and syntax to the object, its type and the fields of
 * that type, and the first check that fails returns Malformed with a reason. Nothing is kept
 * between calls, so pieces are checked one at a time and not joined here.
 */
#include "toolkit/protocol.hpp"

#include <utility>

namespace kestrova::toolkit::protocol {

Json update(Json elements, Json removed) {
    Json message = {{"type", "update"}, {"elements", std::move(elements)}};
    // Without removed elements the key is left out altogether, not sent as an empty list.
    if (!removed.empty()) message["removed"] = std::move(removed);
    return message;
}

Json js(std::string code, std::optional<long long> request) {
    Json message = {{"type", "js"}, {"code", std::move(code)}};
    // The number comes back in the client's js_result, which is refused without one; a script sent
    // without it has nothing to answer to.
    if (request) message["request"] = *request;
    return message;
}

Json notify(std::string text, std::string level, bool multi_line) {
    Json message = {{"type", "notify"}, {"text", std::move(text)}, {"level", std::move(level)}};
    if (multi_line) message["multiLine"] = true;
    return message;
}

Json notify_with_action(std::string text, std::string level, long long timeout_ms, std::string label, int element,
                        std::string event, Json argument) {
    // Starts from the plain notification with multi_line left at false, so this message never
    // carries "multiLine".
    Json message = notify(std::move(text), std::move(level));
    message["timeout"] = timeout_ms;
    message["action"] = {
        {"label", std::move(label)}, {"id", element}, {"event", std::move(event)}, {"argument", std::move(argument)}};
    return message;
}

Json download(std::string url, std::string filename) {
    return {{"type", "download"}, {"url", std::move(url)}, {"filename", std::move(filename)}};
}

Json navigate(std::string url) { return {{"type", "navigate"}, {"url", std::move(url)}}; }

Json call(int element, std::string method, Json args) {
    return {{"type", "call"}, {"id", element}, {"method", std::move(method)}, {"args", std::move(args)}};
}

Json page(Json fields) {
    Json message = {{"type", "page"}};
    // Fields are copied over the message after its type is set, so they must not contain a "type"
    // key of their own: it would replace "page".
    for (auto& [key, value] : fields.items()) message[key] = value;
    return message;
}

Json reload() { return {{"type", "reload"}}; }

std::string to_text(const Json& message) { return message.dump(-1, ' ', false, Json::error_handler_t::replace); }

ClientMessage parse_client_message(std::string_view text) {
    // The depth is checked while parsing: values nested too deep are never built.
    bool too_deep = false;
    // Returning false only discards the value at hand and parsing goes on, so the flag is what
    // refuses the whole message. The outer object starts at depth 0 and its fields are at 1; depth
    // 64 still passes and 65 sets the flag.
    const Json::parser_callback_t limit_depth = [&too_deep](int depth, Json::parse_event_t, Json&) {
        if (static_cast<std::size_t>(depth) <= max_client_depth) return true;
        too_deep = true;
        return false;
    };
    // The last false turns exceptions off: a syntax error gives a discarded value, tested below.
    Json message = Json::parse(text, limit_depth, false);
    if (too_deep) return Malformed{"слишком глубокая вложенность"};
    if (message.is_discarded()) return Malformed{"не JSON"};
    if (!message.is_object()) return Malformed{"не объект"};
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string()) return Malformed{"нет типа сообщения"};

    if (*type == "event") {
        const auto id = message.find("id");
        const auto name = message.find("name");
        // An integer is required as written: 5 passes, while 5.0 and "5" do not.
        if (id == message.end() || !id->is_number_integer() || name == message.end() || !name->is_string())
            return Malformed{"событие без элемента или имени"};
        const auto element = id->get<long long>();
        // Checked while still a long long, before the cast to int could change the number:
        // 2147483647 passes, 2147483648 is refused.
        if (element < 0 || element > std::numeric_limits<int>::max()) return Malformed{"неверный номер элемента"};
        ClientEvent event{static_cast<int>(element), name->get<std::string>(), Json::array()};
        // Missing args leave the empty array set above; args of another type refuse the event.
        if (const auto args = message.find("args"); args != message.end()) {
            if (!args->is_array()) return Malformed{"аргументы события не список"};
            event.args = std::move(*args);
        }
        return event;
    }
    if (*type == "js_result") {
        const auto request = message.find("request");
        if (request == message.end() || !request->is_number_integer()) return Malformed{"ответ без номера запроса"};
        ClientJsResult result{request->get<long long>(), std::nullopt, {}};
        // A null error counts as none. Any other error means failure, even an empty string, which
        // gets a default text because an empty error stands for success. An error that is not a
        // string is kept as its JSON text.
        if (const auto error = message.find("error"); error != message.end() && !error->is_null()) {
            result.error = error->is_string() ? error->get<std::string>() : error->dump();
            if (result.error.empty()) result.error = "ошибка без описания";
        } else {
            const auto value = message.find("value");
            // A script that returned nothing still gets a value, JSON null, so value is set
            // exactly when the script succeeded.
            result.value = value != message.end() ? std::move(*value) : Json();
        }
        return result;
    }
    if (*type == "leave") return ClientLeave{};
    if (*type == "first_screen") {
        // The pointer leads into message and is null when the field is missing or not a string;
        // the texts are copied out before message goes.
        const auto text_of = [&message](const char* name) -> const Json* {
            const auto found = message.find(name);
            return found != message.end() && found->is_string() ? &*found : nullptr;
        };
        // A missing or non-integer size becomes -1, which the width and height checks below refuse
        // along with 0.
        const auto size_of = [&message](const char* name) {
            const auto found = message.find(name);
            return found != message.end() && found->is_number_integer() ? found->get<long long>() : -1;
        };
        const Json* markup = text_of("markup");
        const Json* body_class = text_of("bodyClass");
        const Json* body_style = text_of("bodyStyle");
        const auto width = size_of("width");
        const auto height = size_of("height");
        constexpr long long largest_side = 100000;
        // Both sides must be from 1 to 100000, so the casts to int below lose nothing.
        if (!markup || !body_class || !body_style || width <= 0 || height <= 0 || width > largest_side ||
            height > largest_side)
            return Malformed{"первый экран без разметки, атрибутов или размера"};
        return ClientFirstScreen{{markup->get<std::string>(), body_class->get<std::string>(),
                                  body_style->get<std::string>(), static_cast<int>(width), static_cast<int>(height)}};
    }
    if (*type == "piece") {
        const auto index = message.find("index");
        const auto count = message.find("count");
        const auto piece = message.find("text");
        // Unsigned is asked for, not just integer: -1 is refused here instead of becoming a huge
        // std::size_t.
        if (index == message.end() || !index->is_number_unsigned() || count == message.end() ||
            !count->is_number_unsigned() || piece == message.end() || !piece->is_string())
            return Malformed{"часть сообщения без номера, числа частей или текста"};
        ClientPiece part{index->get<std::size_t>(), count->get<std::size_t>(), piece->get<std::string>()};
        // Indexes start at 0, so a count of 3 allows 0 to 2. A count of 0 is refused too, as no
        // index is below it.
        if (part.index >= part.count) return Malformed{"номер части за пределами числа частей"};
        return part;
    }
    return Malformed{"неизвестный тип сообщения"};
}

}  // namespace kestrova::toolkit::protocol
