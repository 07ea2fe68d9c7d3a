/*
 * An uploaded text is recognised by comparing a digest and length stored in its item with those of
 * the file's present content. Nothing has to be cleared when the editor rewrites the file, since
 * the new content no longer gives the stored mark. Plain text is turned into HTML line by line,
 * one div each.
 */
#include "lesson/note_text.hpp"

#include "models/content_digest.hpp"

namespace kestrova::lesson {
namespace {

// The digest and the length, so the mark says how it was made.
std::string mark_of(std::string_view content) {
    models::ContentDigest digest;
    digest.add(content);
    // Marks are kept in the items, so with another form here the stored ones would stop matching
    // and those uploads would be read as HTML.
    return "fnv1a64:" + digest.hex() + ":" + std::to_string(content.size());
}

// A blank at a line's edge or after another blank would be folded away by HTML.
void add_line(std::string& html, std::string_view line) {
    if (line.empty()) {
        // A div with nothing in it has no height; the break keeps the blank line visible.
        html += "<div><br></div>";
        return;
    }
    html += "<div>";
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        switch (c) {
            case '&': html += "&amp;"; break;
            case '<': html += "&lt;"; break;
            case '>': html += "&gt;"; break;
            case '\t': html += "&nbsp;&nbsp;&nbsp;&nbsp;"; break;
            case ' ': {
                // The first blank inside a line stays ordinary, so the line can still wrap there:
                // "a  b" becomes "a &nbsp;b". Testing i == 0 first keeps line[i - 1] within the
                // line.
                const bool folded = i == 0 || i + 1 == line.size() || line[i - 1] == ' ' || line[i - 1] == '\t';
                html += folded ? "&nbsp;" : " ";
                break;
            }
            default: html += c;
        }
    }
    html += "</div>";
}

}  // namespace

bool is_plain_text_name(std::string_view file_name) {
    return file_name.ends_with(".txt") || file_name.ends_with(".md");
}

void mark_plain_text(models::Mapping& item, std::string_view content) {
    item.set(plain_text_key, models::Value(mark_of(content)));
}

bool reads_as_plain_text(const models::Mapping& item, std::string_view content) {
    const models::Value* mark = item.find(plain_text_key);
    return mark && mark->is_text() && is_plain_text_mark_of(mark->as_text(), content);
}

bool is_plain_text_mark_of(std::string_view mark, std::string_view content) {
    return !mark.empty() && mark == mark_of(content);
}

std::string plain_text_as_html(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // the byte-order mark is no character of the text
    std::string html;
    html.reserve(text.size() + text.size() / 8 + 16);
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        add_line(html, text.substr(0, end));
        if (end == std::string_view::npos) break;
        // "\r\n" is one break, a lone "\r" or "\n" one each: "a\r\n\nb" gives a, a blank line and
        // b. A break at the very end adds no line, so "a\n" gives one div.
        const std::size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
        text.remove_prefix(next);
    }
    return html;
}

}  // namespace kestrova::lesson
