/*
 * Turns a page template and its data into finished HTML. Both render_page_html overloads end in
 * one left-to-right pass that copies the text between placeholders and puts a value at each. The
 * data goes through append_script_safe, which also serves script_safe_json_text, and the title
 * through html_escape, while the first screen's pieces go in exactly as given. No state is kept
 * between calls.
 */
#include "toolkit/page_html.hpp"

namespace kestrova::toolkit {
std::string script_safe_json(const Json& data) {
    // The replace handler writes U+FFFD for bytes that are not valid UTF-8, where the default one
    // would throw.
    return script_safe_json_text(data.dump(-1, ' ', false, Json::error_handler_t::replace));
}

namespace {

// These characters occur in JSON text only inside strings, where \uXXXX means
// the same character, so the value read back is unchanged.
void append_script_safe(std::string& out, std::string_view json) {
    std::size_t i = 0;
    while (i < json.size()) {
        // Runs without a character to write otherwise go over whole.
        std::size_t special = i;
        // In UTF-8 the line separators U+2028 and U+2029 are E2 80 A8 and E2 80 A9, but E2 also
        // starts other characters, such as the euro sign (E2 82 AC), so a stop on it is only a
        // candidate.
        while (special < json.size() && json[special] != '<' && json[special] != '>' && json[special] != '&' &&
               json[special] != '\xE2')
            ++special;
        out.append(json.substr(i, special - i));
        if (special == json.size()) return;
        i = special;
        const char c = json[i];
        if (c == '<') out += "\\u003c";
        else if (c == '>') out += "\\u003e";
        else if (c == '&') out += "\\u0026";
        else if (i + 2 < json.size() && json[i + 1] == '\x80' && (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
            out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // With the step at the loop's end this passes all three bytes of the separator.
            i += 2;
        } else {
            // An E2 that begins another character, or is cut short by the end of the text, is
            // copied alone; the bytes after it go with the next run.
            out += c;
        }
        ++i;
    }
}

}  // namespace

std::string script_safe_json_text(std::string_view json) {
    std::string out;
    // Room for some growth, as '<' goes from one byte to six; more escapes than that only cost a
    // reallocation.
    out.reserve(json.size() + json.size() / 16);
    append_script_safe(out, json);
    return out;
}

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Existing entities are not recognised: "&lt;" comes out as "&amp;lt;", so text must pass
    // through here just once.
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string render_page_html(std::string_view html_template, const Json& data) {
    // A missing title, or one that is not a string, becomes empty, where get would throw on the
    // wrong type.
    const auto title =
        data.contains("title") && data["title"].is_string() ? data["title"].get<std::string>() : std::string();
    return render_page_html(html_template, data.dump(-1, ' ', false, Json::error_handler_t::replace), title);
}

std::string render_page_html(std::string_view html_template, std::string_view data_json, std::string_view title,
                             const FirstScreenHtml& first_screen) {
    const std::string escaped_title = html_escape(title);
    constexpr std::string_view names[] = {"{{PAGE_DATA}}", "{{TITLE}}", "{{BODY_ATTRIBUTES}}", "{{APP_ATTRIBUTES}}",
                                          "{{FIRST_SCREEN}}"};
    // Matched to names by index. Slot 0 stays empty because the data is written separately below,
    // so PAGE_DATA must remain first.
    const std::string_view values[] = {{}, escaped_title, first_screen.body_attributes, first_screen.app_attributes,
                                       first_screen.first_screen};
    // One pass over the template: what is put in is never searched again, and the
    // data, the bulk of a page, is escaped straight into its place.
    std::string html;
    html.reserve(html_template.size() + data_json.size() + data_json.size() / 16 + escaped_title.size() +
                 first_screen.first_screen.size() + first_screen.body_attributes.size());
    std::size_t at = 0;
    while (at < html_template.size()) {
        std::size_t next = std::string_view::npos;
        std::size_t which = 0;
        // Picks the placeholder nearest to at. One that is absent gives npos, the largest value,
        // and so never wins.
        for (std::size_t i = 0; i < std::size(names); ++i) {
            const auto found = html_template.find(names[i], at);
            if (found < next) {
                next = found;
                which = i;
            }
        }
        if (next == std::string_view::npos) {
            html.append(html_template.substr(at));
            break;
        }
        html.append(html_template.substr(at, next - at));
        if (which == 0) append_script_safe(html, data_json);
        else html.append(values[which]);
        at = next + names[which].size();
    }
    return html;
}

}  // namespace kestrova::toolkit
