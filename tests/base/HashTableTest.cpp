#include <gtest/gtest.h>

#include "base/HashTable.h"

namespace {
long ErrorNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const ZepError& e) {
        return e.number();
    }
    return 0;
}
}  // namespace

TEST(HashTable, AddFindRemoveAndReuse) {
    HashTable<int> t;
    t.Add("a", 1);
    EXPECT_EQ(ErrorNumber([&] { t.Add("a", 2); }), 457);
    EXPECT_EQ(t.item("a"), 1);

    // A missing key reads as the empty value and is not added; assignment adds it.
    EXPECT_EQ(t.item("missing"), 0);
    EXPECT_FALSE(t.Exists("missing"));
    t.setItem("missing", 5);
    EXPECT_EQ(t.item("missing"), 5);
    EXPECT_EQ(t.Count(), 2);

    EXPECT_EQ(ErrorNumber([&] { t.Remove("nope"); }), 5);
    t.Remove("a");
    EXPECT_FALSE(t.Exists("a"));
    EXPECT_EQ(t.Count(), 1);
    // The freed slot is taken again: no growth even with a tiny table.
    HashTable<int> small;
    small.SetSize(4, 2, 1);
    small.Add("x", 1);
    small.Add("y", 2);
    small.Remove("x");
    small.Add("z", 3);
    EXPECT_EQ(small.Capacity(), 2);
    EXPECT_EQ(small.item("z"), 3);
}

TEST(HashTable, EmptyKeyAndIgnoreCaseMisuse) {
    HashTable<int> t;
    EXPECT_EQ(ErrorNumber([&] { t.Add("", 1); }), 1001);
    EXPECT_EQ(ErrorNumber([&] { (void)t.Exists(""); }), 1001);
    t.Add("k", 1);
    try {
        t.SetIgnoreCase(true);
        FAIL();
    } catch (const ZepError& e) {
        EXPECT_EQ(e.number(), 1001);
        EXPECT_EQ(e.description(), "The Hash Table isn't empty");
    }
    EXPECT_FALSE(t.IgnoreCase());
}

TEST(HashTable, IgnoreCaseStoresUpperCase) {
    HashTable<int> t;
    t.SetIgnoreCase(true);
    t.Add("abc", 1);
    EXPECT_TRUE(t.Exists("ABC"));
    EXPECT_EQ(t.Keys(), std::vector<std::string>{"ABC"});
}

TEST(HashTable, HashAndCollisions) {
    EXPECT_EQ(HashTable<int>::HashValue("ABCDE"), 0x44434204);
    EXPECT_EQ(HashTable<int>::HashValue("ABCDABCD"), 0);
    EXPECT_EQ(HashTable<int>::HashValue("ABCDEFGH"), HashTable<int>::HashValue("EFGHABCD"));
    HashTable<int> t;
    t.Add("ABCDEFGH", 1);
    t.Add("EFGHABCD", 2);
    t.Add("ABCDABCD", 3);
    EXPECT_EQ(t.item("ABCDEFGH"), 1);
    EXPECT_EQ(t.item("EFGHABCD"), 2);
    // Bucket 0 first, then chain order.
    EXPECT_EQ(t.Keys().front(), "ABCDABCD");
    // A high byte at a word's top makes the hash negative; the bucket still falls in range.
    t.Add(std::string("abc\xF0"), 4);
    EXPECT_EQ(t.item(std::string("abc\xF0")), 4);
}

TEST(HashTable, EnumerationOrderAndGrowth) {
    HashTable<int> t;  // 1024 buckets, 2048 slots, growth 1024
    for (int i = 0; i < 2049; ++i) t.Add("key" + std::to_string(i), i);
    EXPECT_EQ(t.Capacity(), 3072);
    EXPECT_EQ(t.Count(), 2049);

    HashTable<int> small;
    small.SetSize(2, 0, 0);  // list and chunk sizes kept
    EXPECT_EQ(small.ListSize(), 2048);
    small.Add("b", 2);  // hash 'b' = 98 -> bucket 0
    small.Add("a", 1);  // 97 -> bucket 1
    small.Add("d", 4);  // 100 -> bucket 0
    EXPECT_EQ(small.Keys(), (std::vector<std::string>{"b", "d", "a"}));
    EXPECT_EQ(small.Values(), (std::vector<int>{2, 4, 1}));
    small.RemoveAll();
    EXPECT_EQ(small.Count(), 0);
    EXPECT_EQ(small.HashSize(), 2);
    EXPECT_TRUE(small.Keys().empty());
}
