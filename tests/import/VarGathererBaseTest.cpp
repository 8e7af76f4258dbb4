/*
 * Checks that the item list of VarGathererBase behaves like a comma-joined reference model. Random
 * adds are compared with that model item by item, and a large run checks that duplicates are
 * dropped and that Clear empties the list.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "import/VarGathererBase.h"

namespace {

// The list as the gatherer always kept it: comma-joined, an item taken
// unless ",item" already stands at an item boundary.
struct ReferenceList {
    std::string list;
    int count = 0;
    // The search for ",item" can land inside a longer item that holds commas: after "b,a" is
    // added, adding "a" finds ",a" at the end of the list and is skipped.
    void Add(const std::string& item) {
        const std::string needle = "," + item;
        for (size_t pos = list.find(needle); pos != std::string::npos; pos = list.find(needle, pos + 1)) {
            const size_t end = pos + needle.size();
            if (end == list.size() || list[end] == ',') return;
        }
        list += needle;
        ++count;
    }
};

// Walks the gatherer's cursor from MoveFirst until EOF_Variable, collecting each current item.
std::vector<std::string> Items(VarGathererBase& g) {
    std::vector<std::string> out;
    for (g.MoveFirst(); !g.EOF_Variable(); g.MoveNext_Variable()) out.push_back(g.CurrentVariableItem());
    return out;
}

// Random items from a small alphabet, some with commas, so that repeats and
// items that spell several others occur often.
TEST(VarGathererBase, AddingAgreesWithTheCommaJoinedList) {
    std::mt19937 rng(12345);
    const char alphabet[] = {'a', 'b', ','};
    for (int round = 0; round < 300; ++round) {
        VarGathererBase g(DateTime{});
        ReferenceList ref;
        const int n = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) {
            std::string item;
            const int len = 1 + static_cast<int>(rng() % 3);
            // Odd rounds draw from all three characters, so items can contain commas; even rounds
            // use only a and b.
            for (int k = 0; k < len; ++k) item += alphabet[rng() % (round % 2 ? 3 : 2)];
            ASSERT_TRUE(g.AddVariableItem("F", item));
            ref.Add(item);
        }
        // The count is the number of accepted adds, while the expected items split the list at
        // every comma, so an accepted "a,b" yields two items but counts once.
        ASSERT_EQ(g.TotalVariable(), ref.count) << ref.list;
        std::vector<std::string> expected;
        std::string rest = ref.list.substr(1);
        for (size_t pos = 0;;) {
            const size_t comma = rest.find(',', pos);
            expected.push_back(rest.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
            if (comma == std::string::npos) break;
            pos = comma + 1;
        }
        EXPECT_EQ(Items(g), expected) << ref.list;
    }
}

TEST(VarGathererBase, ManyVariablesAreAddedOnceEach) {
    VarGathererBase g(DateTime{});
    for (int i = 0; i < 100000; ++i) g.AddVariableItem("F", std::to_string(i));
    // Re-adding every seventh number under "f" adds nothing, so the total stays at 100000.
    for (int i = 0; i < 100000; i += 7) g.AddVariableItem("f", std::to_string(i));
    EXPECT_EQ(g.TotalVariable(), 100000);
    g.Clear();
    g.AddVariableItem("F", "1");
    EXPECT_EQ(g.TotalVariable(), 1);
}

}  // namespace
