// The lesson read from start to end, as it is given: the order of its steps, the
// steps before and after each, and where the walk stands after a move or a deletion
// made while the lesson is given (the real edits of the lesson editor).
#include "models/reading_order.hpp"

#include "lesson/item_moves.hpp"
#include "lesson/lesson_editor.hpp"
#include "lesson/lesson_tree.hpp"
#include "temp_dir.hpp"
#include "tree_notation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kestrova;
using Ids = std::vector<std::string>;

std::string joined(const Ids& ids) {
    std::string text;
    for (const std::string& id : ids) text += (text.empty() ? "" : " ") + id;
    return text;
}

models::BaseData lesson_of(std::string_view notation) {
    models::BaseData lesson;
    *lesson.data = test::forest(notation);
    lesson::refresh_parent_references(*lesson.data);
    return lesson;
}

struct OrderCase {
    std::string lesson;
    std::string order;  // ids in reading order; rootlesson shown as root
};

TEST(ReadingOrder, IsDepthFirstWithEachFolderAStepBeforeItsItems) {
    const std::vector<OrderCase> cases = {
        {"root", "rootlesson"},
        {"root[a, b]", "rootlesson a b"},
        {"root[a, F[x, y], b, E[]]", "rootlesson a F x y b E"},
        {"root[F[G[H[z]]], c]", "rootlesson F G H z c"},
        {"root[E[], F[], G[g]]", "rootlesson E F G g"},
        {"root[a], b", "rootlesson a b"},
    };
    for (const OrderCase& c : cases) {
        const models::BaseData lesson = lesson_of(c.lesson);
        const Ids order = models::reading_order(*lesson.data);
        EXPECT_EQ(joined(order), c.order) << c.lesson;
        // Each step's next is the one after it, its previous the one before; none past the ends.
        for (std::size_t i = 0; i < order.size(); ++i) {
            const auto next = models::reading_step(order, order[i], +1);
            const auto previous = models::reading_step(order, order[i], -1);
            EXPECT_EQ(next, i + 1 < order.size() ? std::optional(order[i + 1]) : std::nullopt) << c.lesson << " " << i;
            EXPECT_EQ(previous, i > 0 ? std::optional(order[i - 1]) : std::nullopt) << c.lesson << " " << i;
            EXPECT_EQ(models::reading_position(order, order[i])->index, i);
            EXPECT_EQ(models::reading_position(order, order[i])->count, order.size());
        }
        EXPECT_EQ(models::reading_end(order, models::SiblingEnd::first), order.front());
        EXPECT_EQ(models::reading_end(order, models::SiblingEnd::last), order.back());
    }
}

TEST(ReadingOrder, AnIdTheLessonLacksHasNoPlaceAndNoStep) {
    const Ids order = models::reading_order(*lesson_of("root[a, b]").data);
    EXPECT_EQ(models::reading_position(order, "gone"), std::nullopt);
    EXPECT_EQ(models::reading_step(order, "gone", +1), std::nullopt);
    EXPECT_EQ(models::reading_end({}, models::SiblingEnd::last), std::nullopt);
}

TEST(ReadingOrder, AncestorsRunFromTheParentUp) {
    const models::BaseData lesson = lesson_of("root[a, F[G[H[z]]]]");
    EXPECT_EQ(joined(models::ancestors_of("z", lesson)), "H G F rootlesson");
    EXPECT_EQ(joined(models::ancestors_of("a", lesson)), "rootlesson");
    EXPECT_EQ(joined(models::ancestors_of("rootlesson", lesson)), "");
}

// An edit made while the walk stands on a step.
struct EditCase {
    std::string lesson;
    std::string step;
    std::string edit;     // "up x", "down x" or "delete x"
    std::string now;      // the step the walk stands on after it; empty for none
    std::string counter;  // its place in the whole lesson, "i | n"
};

TEST(ReadingOrder, AnEditKeepsTheWalkOnItsStepOrTheNextOneLeft) {
    const std::vector<EditCase> cases = {
        // A move keeps the step; its place in the lesson follows it.
        {"root[a, F[x, y], b, E[]]", "x", "down x", "x", "5 | 7"},
        {"root[a, F[x, y], b, E[]]", "x", "up x", "x", "3 | 7"},
        {"root[a, F[x, y], b, E[]]", "b", "down b", "b", "7 | 7"},
        {"root[a, F[x, y], b, E[]]", "b", "up a", "b", "6 | 7"},
        {"root[a, F[x, y], b, E[]]", "F", "down F", "F", "4 | 7"},
        // Another item deleted: the step stays, counted anew.
        {"root[a, F[x, y], b, E[]]", "b", "delete a", "b", "5 | 6"},
        // The step deleted: the next one left.
        {"root[a, F[x, y], b, E[]]", "x", "delete x", "y", "4 | 6"},
        {"root[a, F[x, y], b, E[]]", "y", "delete y", "b", "5 | 6"},
        // A folder deleted on its own step or on one of its items: past all of them.
        {"root[a, F[x, y], b, E[]]", "F", "delete F", "b", "3 | 4"},
        {"root[a, F[x, y], b, E[]]", "x", "delete F", "b", "3 | 4"},
        // The last step deleted: the one before it.
        {"root[a, F[x, y], b, E[]]", "E", "delete E", "b", "6 | 6"},
        {"root[a, F[x, y]]", "y", "delete F", "a", "2 | 2"},
    };
    for (const EditCase& c : cases) {
        test::TempDir dir;
        models::BaseData lesson = lesson_of(c.lesson);
        lesson::LessonEditor editor(lesson, dir.path().string());
        const Ids before = models::reading_order(*lesson.data);
        const std::string verb = c.edit.substr(0, c.edit.find(' '));
        const std::string id = c.edit.substr(c.edit.find(' ') + 1);
        if (verb == "delete") editor.remove(id);
        else editor.move(id, verb == "up" ? lesson::MoveDirection::up : lesson::MoveDirection::down);
        const auto now = models::step_after_edit(before, c.step, *lesson.data);
        const std::string where = c.lesson + ", on " + c.step + ": " + c.edit;
        ASSERT_EQ(now.value_or(""), c.now) << where;
        const auto position = models::reading_position(models::reading_order(*lesson.data), *now);
        ASSERT_TRUE(position) << where;
        EXPECT_EQ(std::to_string(position->index + 1) + " | " + std::to_string(position->count), c.counter) << where;
    }
}

TEST(ReadingOrder, NoStepIsLeftWhenTheWholeLessonIsGone) {
    const Ids before = {"rootlesson", "a"};
    EXPECT_EQ(models::step_after_edit(before, "a", models::List{}), std::nullopt);
    EXPECT_EQ(models::step_after_edit(before, "never", *lesson_of("root[a]").data), std::nullopt);
}

}  // namespace
