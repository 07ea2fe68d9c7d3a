#pragma once
// The HTML of a page: the client's template with the page's initial data put in.
#include "toolkit/first_screen.hpp"
#include "toolkit/json.hpp"

#include <string>
#include <string_view>

namespace kestrova::toolkit {

// JSON text that is safe inside <script>…</script>: '<', '>' and '&' and the two
// JavaScript line separators are written as \u escapes, so no text in the data can
// close the script block or open a comment.
std::string script_safe_json(const Json& data);
// The same for JSON that is text already.
std::string script_safe_json_text(std::string_view json);

// Text with &, <, >, " and ' escaped for an HTML text or attribute.
std::string html_escape(std::string_view text);

// Fills {{PAGE_DATA}} (script-safe JSON) and {{TITLE}} (escaped) in the template.
std::string render_page_html(std::string_view html_template, const Json& data);
// The same with the data as JSON text (Page::to_text) and the title given apart, and
// the first screen's places filled (empty when not given).
std::string render_page_html(std::string_view html_template, std::string_view data_json, std::string_view title,
                             const FirstScreenHtml& first_screen = {});

}  // namespace kestrova::toolkit
