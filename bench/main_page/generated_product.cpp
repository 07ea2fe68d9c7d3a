/*
 * Builds a three-level product tree in memory: topics hold sections, and sections hold resources.
 * Each level collects its children in a list first and moves it into the parent node once it is
 * complete. Ids, labels and urls are derived from the loop counters alone, so equal arguments give
 * equal trees.
 */
#include "generated_product.hpp"

#include <array>
#include <string>

namespace kestrova::bench {
namespace {

constexpr std::array<const char*, 6> kinds = {"lesson", "model", "table", "compendium", "build", "obj3d"};

// Makes a node without "children"; folders get that key later. Folders pass a null url, and topics
// also a null parent.
models::Value node(const std::string& id, const std::string& label, models::Value url, const char* type,
                   models::Value parent) {
    return models::Value(models::Mapping{{"id", id}, {"label", label}, {"url", std::move(url)}, {"type", type},
                                         {"parent", std::move(parent)}});
}

}  // namespace

// With 20, 10 and 99 it makes 20 topics, 200 sections and 19,800 resources, 20,020 nodes in all. A
// zero count leaves that level's list empty.
models::List generated_tree(std::size_t topics, std::size_t sections, std::size_t resources) {
    models::List tree;
    for (std::size_t t = 1; t <= topics; ++t) {
        const std::string topic_id = "t" + std::to_string(t);
        models::Value topic = node(topic_id, "Тема " + std::to_string(t) + ". Механические явления и их законы",
                                   nullptr, "folder", nullptr);
        models::List topic_children;
        for (std::size_t s = 1; s <= sections; ++s) {
            // Each id extends its parent's, as in "t1", "t1s2", "t1s2r3". The letters between the
            // numbers keep ids unique: "t1s11" and "t11s1" stay apart.
            const std::string section_id = topic_id + "s" + std::to_string(s);
            models::Value section = node(section_id, "Раздел " + std::to_string(t) + "." + std::to_string(s) +
                                                         ". Движение и взаимодействие тел",
                                         nullptr, "folder", topic_id);
            models::List section_children;
            for (std::size_t r = 1; r <= resources; ++r) {
                const std::string id = section_id + "r" + std::to_string(r);
                // r starts at 1, so the first resource is a "model", and the sixth wraps round to
                // "lesson".
                section_children.push_back(node(id, "Ресурс " + std::to_string(r) + ": опыт, модель или задача",
                                                "/resources/generated/" + id + ".html", kinds[r % kinds.size()],
                                                section_id));
            }
            section.mapping().set("children", models::Value(std::move(section_children)));
            topic_children.push_back(std::move(section));
        }
        topic.mapping().set("children", models::Value(std::move(topic_children)));
        tree.push_back(std::move(topic));
    }
    return tree;
}

}  // namespace kestrova::bench
