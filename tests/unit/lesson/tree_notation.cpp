/*
 * Translates between model trees and a short text form, so that tests can write and compare whole
 * forests as strings such as "root[a, F[x, y]]". The parser descends recursively: a list reads
 * nodes separated by commas, and a node reads a list when a bracket follows its name. Writing runs
 * the same recursion backwards, and both directions share the rule that gives a name its default
 * type.
 */
#include "tree_notation.hpp"

#include <cctype>
#include <stdexcept>

namespace kestrova::test {
namespace {

// Only the id is translated: the node written "root" gets the id rootlesson but keeps "root" as
// its label.
std::string id_for(std::string_view name) { return name == "root" ? "rootlesson" : std::string(name); }
std::string name_for(std::string_view id) { return id == "rootlesson" ? "root" : std::string(id); }

// F is a folder and x a resource by default. The name must not be empty, because front() is read;
// the cast is needed since isupper is undefined for negative char values.
std::string own_type(std::string_view name) {
    return name == "root" || std::isupper(static_cast<unsigned char>(name.front())) ? "folder" : "resource";
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    models::List list() {
        models::List nodes;
        skip_blanks();
        // Lets "E[]" produce an empty list. After a comma this check is not repeated, so "a,"
        // throws for want of a name.
        if (at_end() || peek() == ']') return nodes;
        for (;;) {
            nodes.push_back(node());
            skip_blanks();
            if (at_end() || peek() != ',') return nodes;
            ++pos_;
        }
    }
    // list() simply returns at a character it cannot use, so without this call a text like "a] b"
    // would be cut short silently.
    void expect_end() {
        skip_blanks();
        if (!at_end()) throw std::invalid_argument("unexpected text in forest: " + std::string(text_.substr(pos_)));
    }

private:
    models::Value node() {
        skip_blanks();
        const std::string name = word();
        std::string type = own_type(name);
        // Overrides the default type, as in "a:text". The colon must follow the name directly,
        // because blanks are skipped only after this step.
        if (!at_end() && peek() == ':') {
            ++pos_;
            type = word();
        }
        models::Mapping node{{"id", id_for(name)}, {"label", name}, {"type", type}, {"parent", nullptr}};
        skip_blanks();
        if (!at_end() && peek() == '[') {
            ++pos_;
            // The children key is set only when a bracket is present, which keeps "F" and "F[]"
            // distinct.
            node.set("children", list());
            skip_blanks();
            if (at_end() || peek() != ']') throw std::invalid_argument("missing ] in forest");
            ++pos_;
        }
        return models::Value(std::move(node));
    }
    std::string word() {
        const std::size_t start = pos_;
        while (!at_end() && (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_')) ++pos_;
        if (pos_ == start) throw std::invalid_argument("a name expected in forest");
        return std::string(text_.substr(start, pos_ - start));
    }
    void skip_blanks() {
        while (!at_end() && peek() == ' ') ++pos_;
    }
    [[nodiscard]] bool at_end() const { return pos_ == text_.size(); }
    [[nodiscard]] char peek() const { return text_[pos_]; }

    // A view, so the text must outlive the parser.
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

models::List forest(std::string_view text) {
    Parser parser(text);
    models::List nodes = parser.list();
    parser.expect_end();
    return nodes;
}

std::string notation(const models::List& nodes) {
    std::string out;
    for (const models::Value& node : nodes) {
        if (!out.empty()) out += ", ";
        const models::Mapping& mapping = node.mapping();
        const std::string name = name_for(mapping.get("id").as_text());
        out += name;
        const models::Value type = mapping.get("type");
        // Writes the type only where it differs from the default: a resource x gives "x", a text
        // item x gives "x:text".
        if (type.is_text() && type.as_text() != own_type(name)) out += ":" + std::string(type.as_text());
        if (const models::Value* children = mapping.find("children"); children && children->is_list())
            out += "[" + notation(children->list()) + "]";
    }
    return out;
}

}  // namespace kestrova::test
