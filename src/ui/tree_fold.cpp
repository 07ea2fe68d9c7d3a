/*
 * Works out the tree view's next list of expanded keys: none when more than fold_threshold are
 * open, else the text ids that walk_nodes meets.
 */
#include "ui/tree_fold.hpp"

#include "models/tree_document.hpp"

namespace kestrova::ui {

toolkit::Json fold_or_unfold(const toolkit::Json& expanded, const models::List& nodes) {
    toolkit::Json keys = toolkit::Json::array();
    // A value that is no array counts as nothing expanded, so it leads to unfolding.
    if (expanded.is_array() && expanded.size() > fold_threshold) return keys;
    models::walk_nodes(nodes, [&keys](const models::Mapping& node) {
        if (const models::Value* id = node.find("id"); id && id->is_text()) keys.push_back(std::string(id->as_text()));
    });
    return keys;
}

void exapand_baseTree(MainPage& ui) {
    ui.baseTree->prop("expanded", fold_or_unfold(ui.baseTree->prop("expanded"), *ui.state.data_tree.data));
}

}  // namespace kestrova::ui
