// Containers read from a stream live in the room of the stream's block. These tests
// take them out of their document, grow them, move them between documents and drop
// the document first, then check that they are whole; and that reading really
// allocates a few times, not once per container.
#include "models/object_stream.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <functional>
#include <latch>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> live_bytes{0};

void* counted(std::size_t n) noexcept {
    void* p = std::malloc(n ? n : 1);
    if (p) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        live_bytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
    }
    return p;
}

void uncounted(void* p) noexcept {
    if (p) live_bytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }

using namespace kestrova::models;

namespace {

// A forest as the catalogue holds it: folders of resources, each node a mapping with
// short and long texts, folders with a child list.
Value make_forest(int folders, const std::string& mark) {
    List forest;
    for (int f = 0; f < folders; ++f) {
        List children;
        for (int r = 0; r < 8; ++r) {
            const std::string id = mark + std::to_string(f) + "-" + std::to_string(r);
            children.push_back(Mapping{{"id", id},
                                       {"label", "Ресурс " + id + ": движение и взаимодействие тел"},
                                       {"url", "/resources/" + id + ".html"}});
        }
        forest.push_back(Mapping{{"id", mark + std::to_string(f)},
                                 {"label", "Раздел " + std::to_string(f) + " с длинным названием"},
                                 {"children", Value(std::move(children))}});
    }
    return Value(std::move(forest));
}

Value read_back(const Value& v) {
    auto bytes = encode(v);
    EXPECT_TRUE(bytes.ok());
    auto read = decode(std::move(*bytes));
    EXPECT_TRUE(read.ok()) << read.reason();
    return read.ok() ? *read : Value{};
}

// Reads and drops another document of the same shape, so that memory given back by a
// dropped one is used again and anything still pointing there sees other bytes.
void churn() {
    for (int i = 0; i < 3; ++i) {
        Value other = read_back(make_forest(200, "другой-"));
        ASSERT_EQ(other.list().size(), 200U);
    }
}

Value& children_of(Value& forest, std::size_t i) { return *forest.list()[i].mapping().find("children"); }

TEST(StreamRoom, ReadingAllocatesAFewTimesNotOncePerContainer) {
    const Value forest = make_forest(2000, "n");  // 18,000 mappings and 2,001 lists
    auto bytes = encode(forest);
    ASSERT_TRUE(bytes.ok());
    const std::size_t before = allocations.load();
    auto read = decode(std::move(*bytes));
    const std::size_t made = allocations.load() - before;
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, forest);
    EXPECT_LT(made, 40U);
}

// Each way of keeping part of a read document: what is kept, after the document,
// its bytes and its room are gone, must equal the same part of the original.
struct Keeping {
    const char* name;
    std::function<Value(Value& document)> keep;
    std::function<Value(const Value& original)> expected;
};

TEST(StreamRoom, PartsOutliveTheirDocument) {
    const Value original = make_forest(50, "n");
    const Keeping ways[] = {
        {"a shared handle", [](Value& d) { return Value(children_of(d, 3)); },
         [](const Value& o) { return o.list()[3].mapping().get("children"); }},
        {"a container moved out", [](Value& d) { return Value(std::move(children_of(d, 4))); },
         [](const Value& o) { return o.list()[4].mapping().get("children"); }},
        {"the list itself moved out of its box",
         [](Value& d) {
             List items = std::move(children_of(d, 5).list());
             return Value(std::move(items));
         },
         [](const Value& o) { return o.list()[5].mapping().get("children"); }},
        {"the mapping itself moved out of its box",
         [](Value& d) {
             Mapping node = std::move(d.list()[6].mapping());
             return Value(std::move(node));
         },
         [](const Value& o) { return o.list()[6]; }},
        {"a copy of the mapping", [](Value& d) { return Value(Mapping(d.list()[7].mapping())); },
         [](const Value& o) { return o.list()[7]; }},
        {"a copy of the list", [](Value& d) { return Value(List(children_of(d, 8).list())); },
         [](const Value& o) { return o.list()[8].mapping().get("children"); }},
        {"a deep copy of everything", [](Value& d) { return deep_copy(d); }, [](const Value& o) { return o; }},
        {"a long text", [](Value& d) { return d.list()[9].mapping().get("label"); },
         [](const Value& o) { return o.list()[9].mapping().get("label"); }},
    };
    for (const Keeping& way : ways) {
        SCOPED_TRACE(way.name);
        Value kept;
        {
            Value document = read_back(original);
            kept = way.keep(document);
        }
        churn();
        EXPECT_EQ(kept, way.expected(original));
    }
}

TEST(StreamRoom, ReadContainersGrowAfterReading) {
    const Value original = make_forest(20, "n");
    Value list;
    Value node;
    {
        Value document = read_back(original);
        list = children_of(document, 0);
        node = document.list()[1];
    }
    List expected_list = original.list()[0].mapping().get("children").list();
    Mapping expected_node = original.list()[1].mapping();
    for (int i = 0; i < 5000; ++i) {
        list.list().push_back(Value(i));
        expected_list.push_back(Value(i));
    }
    list.list().erase(list.list().begin() + 2, list.list().begin() + 100);
    expected_list.erase(expected_list.begin() + 2, expected_list.begin() + 100);
    // Past the size at which a mapping keeps a hash index.
    for (int i = 0; i < 100; ++i) {
        node.mapping().set("key " + std::to_string(i) + " с длинным русским названием", Value(i));
        expected_node.set("key " + std::to_string(i) + " с длинным русским названием", Value(i));
    }
    ASSERT_TRUE(node.mapping().erase("key 50 с длинным русским названием"));
    ASSERT_TRUE(expected_node.erase("key 50 с длинным русским названием"));
    node.mapping().set("label", "новая подпись");
    expected_node.set("label", "новая подпись");
    churn();
    EXPECT_EQ(list, Value(std::move(expected_list)));
    EXPECT_EQ(node, Value(std::move(expected_node)));
    EXPECT_EQ(node.mapping().get("key 99 с длинным русским названием"), Value(99));
}

TEST(StreamRoom, ContainersMoveSwapAndAssignBetweenDocuments) {
    const Value first = make_forest(10, "a");
    const Value second = make_forest(10, "b");
    Value a = read_back(first);
    Value b = read_back(second);
    Value expected_a = deep_copy(first);
    Value expected_b = deep_copy(second);
    const std::vector<std::function<void(Value&, Value&)>> steps = {
        [](Value& x, Value& y) { children_of(x, 0).list().swap(children_of(y, 0).list()); },
        [](Value& x, Value& y) { std::swap(children_of(x, 1).list(), children_of(y, 1).list()); },
        [](Value& x, Value& y) { x.list()[2].mapping() = std::move(y.list()[2].mapping()); },
        [](Value& x, Value& y) { x.list()[3].mapping() = y.list()[3].mapping(); },
        [](Value& x, Value& y) { children_of(x, 4).list() = children_of(y, 4).list(); },
        [](Value& x, Value& y) { y.list()[5] = std::move(x.list()[6]); },
        [](Value& x, Value& y) { x.list().push_back(y.list()[7]); },
    };
    for (const auto& step : steps) {
        step(a, b);
        step(expected_a, expected_b);
    }
    ASSERT_EQ(a, expected_a);
    ASSERT_EQ(b, expected_b);
    b = Value{};
    churn();
    EXPECT_EQ(a, expected_a);
    a = Value{};
    b = read_back(second);
    EXPECT_EQ(b, second);
}

TEST(StreamRoom, ContainersLargerThanTheFirstChunk) {
    // Small numbers take two bytes in the stream and 24 in memory: the room outgrows
    // its first chunk many times over.
    List numbers;
    for (int i = 0; i < 300000; ++i) numbers.push_back(Value(i % 200));
    Mapping wide;
    for (int i = 0; i < 50000; ++i) wide.set("ключ " + std::to_string(i), Value(i));
    const Value original(
        List{Value(std::move(numbers)), Value(std::move(wide)), Value(std::string(5 << 20, 'x') + "конец")});
    Value read = read_back(original);
    EXPECT_EQ(read, original);
    EXPECT_EQ(read.list()[1].mapping().get("ключ 49999"), Value(49999));
}

TEST(StreamRoom, DeepValuesAreDestroyedWithoutExhaustingTheStack) {
    Value deepest_read = List{};
    for (std::size_t i = 1; i + 1 < max_nesting; ++i) deepest_read = Value(List{deepest_read});
    deepest_read = read_back(deepest_read);
    ASSERT_TRUE(deepest_read.is_list());
    // A chain far deeper than any read, with read documents at its bottom and inside.
    Value chain = deepest_read;
    for (int i = 0; i < 300000; ++i) {
        Mapping link;
        link.set("next", std::move(chain));
        if (i % 50000 == 0) link.set("document", read_back(make_forest(3, "n")));
        chain = Value(std::move(link));
    }
    ASSERT_TRUE(chain.mapping().get("next").is_mapping());
    deepest_read = Value{};
    chain = Value{};
}

// Once read, the document's counts are shared by threads: copies made and dropped
// at once on four threads must leave every count as it was.
TEST(StreamRoom, ReadValuesAreSharedAcrossThreads) {
    const Value original = make_forest(100, "n");
    Value document = read_back(original);
    std::latch start(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&document, &start, t] {
            start.arrive_and_wait();
            for (int round = 0; round < 100000; ++round) {
                const Value& node = document.list()[static_cast<std::size_t>((round + t) % 100)];
                const Value copy = node;
                const Value label = *node.mapping().find("label");
                if (label.as_text().empty() || !copy.is_mapping()) std::abort();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // A count that lost an update would free the block while these still use it.
    const Value label = document.list()[0].mapping().get("label");
    const Value node = document.list()[1];
    document = Value{};
    churn();
    EXPECT_EQ(label, original.list()[0].mapping().get("label"));
    EXPECT_EQ(node, original.list()[1]);
}

// After reading, the room serves no one: a read container filled and emptied again
// and again gives its memory back each time instead of piling it up in the room.
TEST(StreamRoom, EditsAfterReadingDoNotPileUpInTheRoom) {
    Value document = read_back(make_forest(10, "n"));
    List& children = children_of(document, 0).list();
    const std::size_t before = live_bytes.load();
    for (int round = 0; round < 20; ++round) {
        children.assign(100000, Value(round));
        children.clear();
        children.shrink_to_fit();
    }
    EXPECT_LT(live_bytes.load() - before, std::size_t{1} << 20);
}

}  // namespace
