// One step up or down, on forests written in the notation of tree_notation.hpp.
#include "lesson/item_moves.hpp"

#include "tree_notation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kestrova;
using lesson::MoveDirection;

// One call of move_node: the id to look for and the way to go. The id need not exist in the
// forest, as the case with "q" shows.
struct Step {
    std::string id;
    MoveDirection direction;
};

// up and down keep the case tables short, so that a row reads as a list of moves.
Step up(std::string id) { return {std::move(id), MoveDirection::up}; }
Step down(std::string id) { return {std::move(id), MoveDirection::down}; }

// steps and after run in parallel: after[i] is the whole forest once steps[i] has been made on the
// result of the steps before it. The lists therefore need the same length, and a move blocked at
// an edge is written by repeating the previous text.
struct MoveCase {
    std::string name;
    std::string start;
    std::vector<Step> steps;
    // The forest after each step; a step that changes nothing repeats the one before.
    std::vector<std::string> after;
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// MoveCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

// Two sets of cases run through this suite because the rules differ with depth. Inside a parent, b
// moving up in root[a, p[z], b] enters p, since p has children; at the top, b in "p[z], b" passes
// p. A table shows the other difference: at the top, a moving down enters T:table[x] behind x,
// while inside a parent an item moving down goes in at the front.
class Moves : public testing::TestWithParam<MoveCase> {};

// Plays the steps of a case on one forest and checks two things after each: the text of the
// forest, and that the returned flag agrees with whether that text changed.
TEST_P(Moves, EachStepGivesTheForestExpected) {
    const MoveCase& c = GetParam();
    // An ASSERT, because the loop takes its bound from steps and indexes after with it; a shorter
    // list would be read past its end.
    ASSERT_EQ(c.steps.size(), c.after.size());
    models::List nodes = test::forest(c.start);
    // Taken from the parsed forest and not from c.start, so later comparisons are between two
    // texts of the same writer and a difference in spacing cannot pass for a move.
    std::string before = test::notation(nodes);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        // The forest is changed in place, so the next step starts from this result.
        const bool moved = lesson::move_node(nodes, c.steps[i].id, c.steps[i].direction);
        const std::string now = test::notation(nodes);
        EXPECT_EQ(now, c.after[i]) << "step " << i + 1;
        // The flag expected is derived, not listed in the case. For E moving down at the end of
        // the root both texts are equal, so false is due; for a entering F they differ, so true is
        // due.
        EXPECT_EQ(moved, now != before) << "step " << i + 1 << ": the result tells whether anything moved";
        // The comparison is with the previous step and not with the start. In the case that moves
        // a down five times, the fifth step leaves root[F[x, y], b, a] as the fourth did, so it
        // must report false although the forest has long differed from its start.
        before = now;
    }
}

// gtest builds the test name from this, so case names must be unique within a suite instantiation
// and hold just letters, digits and underscores.
std::string case_name(const testing::TestParamInfo<MoveCase>& info) { return info.param.name; }

// The lesson root holds a, F[x, y], b, E[] unless a case says otherwise.
const std::string part_start = "root[a, F[x, y], b, E[]]";

// The least obvious rule is where the last child of a folder goes on its way down. If the folder
// is not the first child of the root, the item lands right after it: root[a, F[x], b] becomes
// root[a, F[], x, b]. If the folder comes first, the item also goes beyond the next sibling:
// root[F[x, y], b] becomes root[F[x], b, y], or it enters that sibling at the front if it is a
// folder with children, as G[g] becomes G[y, g]. An empty folder in that place is passed.
INSTANTIATE_TEST_SUITE_P(
    LessonExamples, Moves,
    testing::Values(
        MoveCase{"a_down_enters_F_at_the_front", part_start, {down("a")}, {"root[F[a, x, y], b, E[]]"}},
        MoveCase{"b_up_enters_F_at_the_end", part_start, {up("b")}, {"root[a, F[x, y, b], E[]]"}},
        MoveCase{"b_down_enters_the_empty_E", part_start, {down("b")}, {"root[a, F[x, y], E[b]]"}},
        MoveCase{"F_up_passes_a", part_start, {up("F")}, {"root[F[x, y], a, b, E[]]"}},
        MoveCase{"F_down_passes_b", part_start, {down("F")}, {"root[a, b, F[x, y], E[]]"}},
        MoveCase{"x_up_leaves_F_before_it", part_start, {up("x")}, {"root[a, x, F[y], b, E[]]"}},
        MoveCase{"x_down_passes_y", part_start, {down("x")}, {"root[a, F[y, x], b, E[]]"}},
        MoveCase{"y_up_passes_x", part_start, {up("y")}, {"root[a, F[y, x], b, E[]]"}},
        MoveCase{"y_down_leaves_F_after_it", part_start, {down("y")}, {"root[a, F[x], y, b, E[]]"}},
        MoveCase{"E_down_stays_last_in_the_root", part_start, {down("E")}, {part_start}},
        MoveCase{"a_up_stays_first_in_the_root", part_start, {up("a")}, {part_start}},
        MoveCase{"the_root_itself_moves_neither_way", part_start, {up("root"), down("root")}, {part_start, part_start}},
        MoveCase{"an_id_not_in_the_tree_moves_nothing", part_start, {up("q"), down("q")}, {part_start, part_start}},
        MoveCase{"last_of_a_first_folder_goes_to_the_end_past_a_plain_item",
                 "root[F[x, y], b]",
                 {down("y")},
                 {"root[F[x], b, y]"}},
        MoveCase{"last_of_a_first_folder_enters_a_following_folder_at_the_front",
                 "root[F[x, y], G[g], c]",
                 {down("y")},
                 {"root[F[x], G[y, g], c]"}},
        MoveCase{"last_of_the_only_folder_goes_after_it", "root[F[x, y]]", {down("y")}, {"root[F[x], y]"}},
        MoveCase{"a_folder_moves_down_with_its_subtree", "root[a, F[H[z], c]]", {down("H")}, {"root[a, F[c, H[z]]]"}},
        MoveCase{"a_folder_moves_up_out_of_its_folder", "root[a, F[H[z], c]]", {up("H")}, {"root[a, H[z], F[c]]"}},
        MoveCase{"a_down_four_times_runs_through_F_and_stops_at_the_end",
                 "root[a, F[x, y], b]",
                 {down("a"), down("a"), down("a"), down("a"), down("a")},
                 {"root[F[a, x, y], b]", "root[F[x, a, y], b]", "root[F[x, y, a], b]", "root[F[x, y], b, a]",
                  "root[F[x, y], b, a]"}},
        MoveCase{"b_up_five_times_runs_through_F_to_the_front",
                 "root[a, F[x, y], b]",
                 {up("b"), up("b"), up("b"), up("b"), up("b"), up("b")},
                 {"root[a, F[x, y, b]]", "root[a, F[x, b, y]]", "root[a, F[b, x, y]]", "root[a, b, F[x, y]]",
                  "root[b, a, F[x, y]]", "root[b, a, F[x, y]]"}},
        // Inside a parent any neighbour with children takes the item in, whatever its type.
        MoveCase{"down_inside_enters_a_plain_neighbour_that_has_children",
                 "root[a, p[z], b]",
                 {down("a")},
                 {"root[p[a, z], b]"}},
        MoveCase{"up_inside_enters_a_plain_neighbour_that_has_children",
                 "root[a, p[z], b]",
                 {up("b")},
                 {"root[a, p[z, b]]"}},
        MoveCase{
            "up_inside_passes_a_plain_neighbour_without_children", "root[a, p[], b]", {up("b")}, {"root[a, b, p[]]"}},
        MoveCase{"last_of_a_later_folder_goes_right_after_it", "root[a, F[x], b]", {down("x")}, {"root[a, F[], x, b]"}},
        MoveCase{"last_of_a_first_folder_passes_a_following_empty_folder",
                 "root[F[x], E[]]",
                 {down("x")},
                 {"root[F[], E[], x]"}}),
    case_name);

// Several top-level nodes: only a lesson file written elsewhere has them.
INSTANTIATE_TEST_SUITE_P(
    TopLevel, Moves,
    testing::Values(
        MoveCase{"U1_first_at_the_top_stays", "a, b", {up("a")}, {"a, b"}},
        MoveCase{"U2_passes_a_plain_node", "a, b", {up("b")}, {"b, a"}},
        MoveCase{"U2_enters_a_folder_at_the_end", "F[x], b", {up("b")}, {"F[x, b]"}},
        MoveCase{"U2_enters_any_container_type", "T:table[], b", {up("b")}, {"T:table[b]"}},
        MoveCase{"U2_passes_a_plain_node_even_with_children", "p[z], b", {up("b")}, {"b, p[z]"}},
        MoveCase{"U2_enters_the_lesson_root", "root[a], b", {up("b")}, {"root[a, b]"}},
        MoveCase{"U6_first_of_the_first_node_goes_to_the_front", "F[x, y], b", {up("x")}, {"x, F[y], b"}},
        MoveCase{"U6_goes_two_places_up_past_a_plain_node", "a, F[x]", {up("x")}, {"x, a, F[]"}},
        MoveCase{"U6_enters_a_container_above_its_folder", "E[e], F[x]", {up("x")}, {"E[e, x], F[]"}},
        MoveCase{"U4_first_of_the_root_stays_among_others", "a, root[x]", {up("x")}, {"a, root[x]"}},
        MoveCase{"D1_last_at_the_top_stays", "a, b", {down("b")}, {"a, b"}},
        MoveCase{"D2_passes_a_plain_node", "a, b", {down("a")}, {"b, a"}},
        MoveCase{"D2_passes_a_folder", "a, F[x], c", {down("a")}, {"F[x], a, c"}},
        MoveCase{"D2_passes_the_lesson_root", "a, root[x]", {down("a")}, {"root[x], a"}},
        MoveCase{"D2_enters_another_container_type_at_the_end", "a, T:table[x]", {down("a")}, {"T:table[x, a]"}},
        MoveCase{"D2_enters_a_model_at_the_end", "a, M:model[]", {down("a")}, {"M:model[a]"}},
        MoveCase{"D6_last_of_a_top_level_folder_goes_right_after_it", "F[x, y], b", {down("y")}, {"F[x], y, b"}},
        MoveCase{"D6_last_of_the_last_top_level_folder", "a, F[x]", {down("x")}, {"a, F[], x"}},
        MoveCase{"D4_last_of_the_root_stays_among_others", "root[x], b", {down("x")}, {"root[x], b"}},
        MoveCase{"up_then_down_through_the_forest",
                 "a, F[x], b",
                 {down("a"), down("a"), up("b"), up("b"), up("b")},
                 {"F[x], a, b", "F[x], b, a", "F[x, b], a", "F[b, x], a", "b, F[x], a"}}),
    case_name);

}  // namespace
