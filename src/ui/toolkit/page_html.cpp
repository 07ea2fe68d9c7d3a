/*
 * Builds a page's HTML by filling a template with the page data as JSON and with its title.
 * render_page_html prepares both values first, each escaped for its own place, then copies the
 * template once and puts them in where the markers stand.
 */
#include "ui/toolkit/page_html.hpp"

namespace kestrova::ui::toolkit {
// Escaping '<' keeps a string holding </script> from ending the script element around the JSON.
std::string script_safe_json(const Json& data) {
    // With the replace handler, invalid UTF-8 becomes U+FFFD; the default handler would throw.
    const std::string json = data.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string out;
    out.reserve(json.size() + json.size() / 16);
    // These characters occur in JSON text only inside strings, where \uXXXX means
    // the same character, so the value read back is unchanged.
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '<') out += "\\u003c";
        else if (c == '>') out += "\\u003e";
        else if (c == '&') out += "\\u0026";
        else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' && (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
            out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string render_page_html(std::string_view html_template, const Json& data) {
    // A missing or non-string title becomes an empty one.
    const auto title = data.contains("title") && data["title"].is_string() ? data["title"].get<std::string>() : std::string();
    const std::string values[] = {script_safe_json(data), html_escape(title)};
    constexpr std::string_view names[] = {"{{PAGE_DATA}}", "{{TITLE}}"};
    // One pass over the template: what is put in is never searched again.
    std::string html;
    html.reserve(html_template.size() + values[0].size());
    std::size_t at = 0;
    while (at < html_template.size()) {
        std::size_t next = std::string_view::npos;
        std::size_t which = 0;
        for (std::size_t i = 0; i < std::size(names); ++i) {
            const auto found = html_template.find(names[i], at);
            // Keeps the nearest marker of either kind, so their order in the template is free and
            // a repeated marker is filled each time. npos is the largest value, so a marker not
            // found never wins.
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
        html.append(values[which]);
        // Continues after the marker in the template, not in the output, so a title reading
        // {{PAGE_DATA}} stays plain text.
        at = next + names[which].size();
    }
    return html;
}

}  // namespace kestrova::ui::toolkit
