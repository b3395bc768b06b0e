/*
 * Exercises the List template through its public fields and cursor operations. Each test builds a
 * list with append, prepend, insert or prependNew, moves the cursor with gotoFirst, gotoLast and
 * advance, and reads values through current. The helper walk reads the values in order, and
 * expectRingIntact counts the circular links from the sentinel in both directions against count.
 * Tracked, Counted and the local Counting record copies and destructions, so tests can check how
 * stored values are copied and destroyed, including when removed nodes are reused. The
 * remove-on-empty case runs in a child process because it ends the program.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exit_capture.h"
#include "list.h"

namespace {

// Reads exactly count values starting from the first node, so it leaves the cursor on the last
// value. On an empty list the loop never runs. Tests that check the cursor afterwards depend on
// this end position.
std::vector<int> walk(List<int>& list)
{
    std::vector<int> seen;
    list.gotoFirst();
    for (int i = 0; i < list.count; ++i) {
        seen.push_back(list.current());
        list.advance();
    }
    return seen;
}

// Checks the ring both ways against the count.
void expectRingIntact(const List<int>& list)
{
    // Following the links from the sentinel must return to it after exactly count steps each way.
    // A mismatch in either direction shows a broken next or prev link.
    int forward = 0;
    for (auto* n = list.sentinel->next; n != list.sentinel; n = n->next)
        ++forward;
    int backward = 0;
    for (auto* n = list.sentinel->prev; n != list.sentinel; n = n->prev)
        ++backward;
    EXPECT_EQ(forward, list.count);
    EXPECT_EQ(backward, list.count);
}

TEST(List, NewListIsEmptyAndGotoFirstStaysOnTheSentinel)
{
    List<int> list;
    EXPECT_EQ(list.count, 0);
    list.gotoFirst();
    EXPECT_EQ(list.cursor, list.sentinel);
    EXPECT_EQ(list.sentinel->next, list.sentinel);
    EXPECT_EQ(list.sentinel->prev, list.sentinel);
}

TEST(List, AppendKeepsOrderAndPrependReversesIt)
{
    List<int> appended;
    for (int v : {1, 2, 3}) {
        appended.append(v);
        EXPECT_EQ(appended.current(), v);  // cursor rests on the new value
    }
    EXPECT_EQ(walk(appended), (std::vector<int>{1, 2, 3}));

    List<int> prepended;
    for (int v : {1, 2, 3}) {
        prepended.prepend(v);
        EXPECT_EQ(prepended.current(), v);
    }
    EXPECT_EQ(walk(prepended), (std::vector<int>{3, 2, 1}));
    expectRingIntact(appended);
    expectRingIntact(prepended);
}

TEST(List, InsertLinksAfterTheCursor)
{
    List<int> list;
    list.append(1);
    list.append(3);
    list.gotoFirst();
    // The cursor is on 1 after gotoFirst, so insert places 2 between 1 and 3.
    list.insert(2);
    EXPECT_EQ(walk(list), (std::vector<int>{1, 2, 3}));
    expectRingIntact(list);
}

TEST(List, WalkEndsOnTheLastValueAndAdvanceStaysThere)
{
    List<int> list;
    for (int v : {1, 2, 3})
        list.append(v);
    walk(list);
    EXPECT_EQ(list.cursor, list.sentinel->prev);
    // Advancing from the last value does not move on to the sentinel or wrap round to the first
    // value, so current still gives 3.
    list.advance();
    EXPECT_EQ(list.current(), 3);
}

TEST(List, RemoveMovesTheCursorBackOrToTheNewFirst)
{
    List<int> list;
    for (int v : {1, 2, 3, 4})
        list.append(v);

    list.gotoLast();
    // Removing the last value 4 leaves the cursor on its predecessor 3.
    list.remove();
    EXPECT_EQ(list.current(), 3);

    list.gotoFirst();
    // The first value 1 has only the sentinel before it, so the cursor moves forward to the new
    // first value 2.
    list.remove();
    EXPECT_EQ(list.current(), 2);
    EXPECT_EQ(walk(list), (std::vector<int>{2, 3}));

    list.gotoFirst();
    list.advance();
    list.remove();  // middle-to-last: cursor moves to the node before
    EXPECT_EQ(list.current(), 2);

    // Removing the only remaining value gives count 0 with the cursor on the sentinel, the same
    // state as a new list.
    list.remove();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.cursor, list.sentinel);
    expectRingIntact(list);

    list.append(7);  // an emptied list is usable again
    EXPECT_EQ(walk(list), (std::vector<int>{7}));
}

TEST(List, RemoveFromTheFrontKeepsRemovingTheNewFirst)
{
    List<int> list;
    for (int v : {1, 2, 3})
        list.append(v);
    list.gotoFirst();
    std::vector<int> removed;
    // Each front removal puts the cursor on the new first value, so repeated remove drains the
    // list in the order 1, 2, 3.
    while (list.count != 0) {
        removed.push_back(list.current());
        list.remove();
    }
    EXPECT_EQ(removed, (std::vector<int>{1, 2, 3}));
}

TEST(ListDeathTest, RemoveOnEmptyListIsFatalOnStandardOutput)
{
    const ExitCapture r = runInChild([] {
        List<int> list;
        list.remove();
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nList empty in remove\n");
    EXPECT_EQ(r.err, "");
}

// Records each destruction so that copies and their order can be counted.
struct Tracked {
    // Null outside the window being checked, so earlier destructions, such as those of the
    // caller's originals, are not recorded.
    static std::vector<std::string>* log;
    std::string name;
    Tracked() = default;
    explicit Tracked(std::string n) : name(std::move(n)) {}
    Tracked(const Tracked&) = default;
    ~Tracked()
    {
        // Unnamed objects are never recorded; only named ones are.
        if (log && !name.empty())
            log->push_back(name);
    }
};
std::vector<std::string>* Tracked::log = nullptr;

TEST(List, DestructionDestroysEachStoredValueOnceLastFirst)
{
    std::vector<std::string> destroyed;
    {
        List<Tracked> list;
        {
            Tracked a("a"), b("b"), c("c");
            list.append(a);
            list.append(b);
            list.append(c);
        }  // the caller's originals go here; the list keeps its copies
        // Logging starts only after the originals are gone, so the log holds just the list's three
        // copies. Their order c, b, a shows the last appended value is destroyed first.
        Tracked::log = &destroyed;
    }
    Tracked::log = nullptr;
    EXPECT_EQ(destroyed, (std::vector<std::string>{"c", "b", "a"}));
}

// Counts the copies made of it.
struct Counted {
    static int copies;
    int value;
    explicit Counted(int v = 0) : value(v) {}
    Counted(const Counted& other) : value(other.value) { ++copies; }
    Counted& operator=(const Counted&) = default;
};
int Counted::copies = 0;

TEST(List, PrependNewBuildsTheValueInItsNodeAtTheFront)
{
    List<Counted> list;
    list.append(Counted(1));
    list.append(Counted(2));
    // Copies made by the two appends are discarded. Zero afterwards shows prependNew builds 7 from
    // the constructor argument in place, with no copy.
    Counted::copies = 0;
    Counted& first = list.prependNew(7);
    EXPECT_EQ(Counted::copies, 0);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(&first, &list.current());  // the cursor is on the new node
    std::vector<int> values;
    list.gotoFirst();
    for (int i = 0; i < list.count; ++i) {
        values.push_back(list.current().value);
        list.advance();
    }
    EXPECT_EQ(values, (std::vector<int>{7, 1, 2}));
}

// Removed nodes are kept for reuse: a reused node must carry only its new
// value, and every value must still be destroyed exactly once.
TEST(List, NodesReusedAfterRemovalHoldOnlyTheirNewValues)
{
    // Each construction or copy with a counter adds one and each destruction subtracts one, so
    // live equals the number of values alive at that moment.
    int live = 0;
    struct Counting {
        int* live = nullptr;  // none for the list's sentinel
        int value = 0;
        Counting() = default;
        Counting(int* l, int v) : live(l), value(v) { ++*live; }
        Counting(const Counting& other) : live(other.live), value(other.value)
        {
            if (live != nullptr)
                ++*live;
        }
        ~Counting()
        {
            if (live != nullptr)
                --*live;
        }
    };
    {
        List<Counting> list;
        for (int round = 0; round < 3; ++round) {
            // More nodes than are kept, so some are freed and some reused.
            const int n = 1500 - 400 * round;
            // The three rounds hold 1500, 1100 and 700 values, tagged 0.., 10000.. and 20000.. so
            // that a value left over from an earlier round would be caught.
            for (int i = 0; i < n; ++i)
                list.prependNew(&live, 10000 * round + i);
            ASSERT_EQ(live, n);
            list.gotoFirst();
            // Prepending reverses the order, so reading from the front meets index n - 1 first.
            for (int i = n - 1; i >= 0; --i, list.advance())
                ASSERT_EQ(list.current().value, 10000 * round + i);
            while (list.count != 0)
                list.remove();
            ASSERT_EQ(live, 0);
        }
        // One value is left in the list when the list is destroyed; it must still be destroyed for
        // live to return to 0.
        list.prependNew(&live, 1);
    }
    EXPECT_EQ(live, 0);
}

TEST(List, PointerValuesAreNotOwned)
{
    int target = 5;
    {
        List<int*> list;
        list.append(&target);
        EXPECT_EQ(*list.current(), 5);
    }
    EXPECT_EQ(target, 5);  // still ours; ASan would flag a delete of a stack object
}

}  // namespace
