/*
 * Tests hyperVector construction, assignment, recycled storage, bounds checks, arithmetic, norms
 * and products, destruction and text input. Every fatal path runs in a child process through
 * expectFatal, which expects exit status 1, an empty stdout and exactly one "error  :  " line on
 * stderr. Read tests cover the label, count, label and values format, both parameterised over
 * well-formed and malformed texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <thread>
#include <vector>

#include "exit_capture.h"
#include "hypervector.h"

namespace {

// Copies the first `size` floats, so whole vectors compare with one EXPECT_EQ.
std::vector<float> elements(const hyperVector& v)
{
    return std::vector<float>(v.data, v.data + v.size);
}

// ASSERT on `exited` first, so a child ended by a signal reports that signal instead of a
// meaningless status.
void expectFatal(const std::function<void()>& body, const std::string& message)
{
    const ExitCapture r = runInChild(body);
    ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error  :  " + message + "\n");
}

// Only exactly -9999 drops the third element; -9998.99f is a different float and keeps it.
TEST(HyperVectorConstruction, FromComponentsTheMarkerValueDropsTheThirdElement)
{
    EXPECT_EQ(elements(hyperVector(1, 2)), (std::vector<float>{1, 2}));
    EXPECT_EQ(elements(hyperVector(1, 2, 3)), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(elements(hyperVector(1, 2, -9999)), (std::vector<float>{1, 2}));
    EXPECT_EQ(elements(hyperVector(1, 2, -9998.99f)).size(), 3u);
}

// Even a zero-length vector gets non-null storage, and its length, squared length and dot product
// are all 0.
TEST(HyperVectorConstruction, FromCountZeroesOrCopiesValues)
{
    EXPECT_EQ(elements(hyperVector(3)), (std::vector<float>{0, 0, 0}));
    const float values[] = {4, 5};
    EXPECT_EQ(elements(hyperVector(2, values)), (std::vector<float>{4, 5}));
    hyperVector empty(0);
    EXPECT_EQ(empty.size, 0);
    EXPECT_NE(empty.data, nullptr);
    EXPECT_EQ(empty.length(), 0.0f);
    EXPECT_EQ(empty.squaredLength(), 0.0f);
    EXPECT_EQ(empty.dotProduct(hyperVector(0)), 0.0f);
}

TEST(HyperVectorConstruction, CopyHasOwnStorage)
{
    hyperVector a(1, 2, 3);
    hyperVector b(a);
    b[0] = 9;
    EXPECT_EQ(a[0], 1);
    EXPECT_NE(a.data, b.data);
}

// Self-assignment keeps the same array, and assigning a vector of the same size reuses the
// existing storage.
TEST(HyperVectorAssignment, TakesTheOtherSizeAndSelfAssignmentChangesNothing)
{
    hyperVector a(1, 2, 3);
    a = hyperVector(7, 8);
    EXPECT_EQ(elements(a), (std::vector<float>{7, 8}));

    hyperVector b(4, 5, 6);
    float* before = b.data;
    b = b;
    EXPECT_EQ(b.data, before);
    EXPECT_EQ(elements(b), (std::vector<float>{4, 5, 6}));

    hyperVector c(0, 0, 0);
    float* storage = c.data;
    c = hyperVector(1, 1, 1);  // same size: storage is reused
    EXPECT_EQ(c.data, storage);
}

// Short arrays are recycled per length. A recycled array handed out for the
// wrong length would be written past its end (caught by AddressSanitizer) or
// would show another vector's values.
TEST(HyperVectorStorage, RecycledArraysServeOnlyTheirOwnLength)
{
    // A vector of length n whose element i holds base + i.
    struct Expected {
        int n;
        float base;
    };
    const auto holds = [](const hyperVector& v, Expected e) {
        if (v.size != e.n)
            return false;
        for (int i = 0; i < e.n; ++i)
            if (v.data[i] != e.base + static_cast<float>(i))
                return false;
        return true;
    };
    std::vector<hyperVector> live;
    std::vector<Expected> expected;
    float base = 0.0f;
    // For each copy, n = (7k + copy + round) % 41 runs through every length from 0 to 40, since 7
    // and 41 share no factor, so each round makes 40 vectors of every length. base grows by 100
    // per vector, so no two vectors hold the same values, and the values stay whole numbers exact
    // in float.
    for (int round = 0; round < 3; ++round) {
        // Every length across the recycled range and past it, each more often
        // than arrays are kept per length, then a third kept and the rest freed.
        for (int copy = 0; copy < 40; ++copy)
            for (int k = 0; k <= 40; ++k) {
                const int n = (k * 7 + copy + round) % 41;
                base += 100.0f;
                live.emplace_back(n);
                for (int i = 0; i < n; ++i)
                    live.back().data[i] = base + static_cast<float>(i);
                expected.push_back({n, base});
            }
        for (std::size_t i = 0; i < live.size(); ++i)
            ASSERT_TRUE(holds(live[i], expected[i])) << i;
        // Assignment between lengths gives one array back and takes another.
        for (std::size_t i = 0; i + 1 < live.size(); i += 2) {
            live[i] = live[i + 1];
            expected[i] = expected[i + 1];
            ASSERT_NE(live[i].data, live[i + 1].data);
        }
        for (std::size_t i = 0; i < live.size(); ++i)
            ASSERT_TRUE(holds(live[i], expected[i])) << i;
        // Keeps the first third; the arrays of the erased vectors go back for reuse in the next
        // round.
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(live.size() / 3), live.end());
        expected.resize(live.size());
    }
}

TEST(HyperVectorStorage, ArraysMayEndOnAnotherThread)
{
    // Built on a worker, freed here: the arrays join this thread's store; the
    // worker's own store is freed when it ends (LeakSanitizer checks that).
    std::vector<hyperVector> made;
    // The worker makes 3000 vectors of lengths 0 to 4, which are destroyed later on this thread by
    // clear().
    std::thread worker([&made] {
        for (int i = 0; i < 3000; ++i)
            made.emplace_back(i % 5);
        hyperVector kept(3);  // freed into the worker's store before it ends
    });
    worker.join();
    made.clear();
    // A vector taken after the recycling above must still start at zero.
    hyperVector again(2);
    EXPECT_EQ(elements(again), (std::vector<float>{0, 0}));
}

// v[2] is the last element; index 3, any index into an empty vector, and 0xffffffff are each
// fatal.
TEST(HyperVectorAccess, LastElementReadsAndOneBeyondIsFatal)
{
    hyperVector v(1, 2, 3);
    EXPECT_EQ(v[2], 3);
    expectFatal([] { hyperVector w(1, 2, 3); (void)w[3]; },
                "hyperVector::operator[] access out of range");
    expectFatal([] { hyperVector w(0); (void)w[0]; }, "hyperVector::operator[] access out of range");
    expectFatal([] { const hyperVector w(1, 2); (void)w[0xffffffffu]; },
                "hyperVector::operator[] access out of range");
}

TEST(HyperVectorArithmetic, ElementWiseResultsLeaveOperandsUnchanged)
{
    const hyperVector a(1, 2, 3);
    const hyperVector b(10, 20, 30);
    EXPECT_EQ(elements(a + b), (std::vector<float>{11, 22, 33}));
    EXPECT_EQ(elements(b - a), (std::vector<float>{9, 18, 27}));
    EXPECT_EQ(elements(a * 2), (std::vector<float>{2, 4, 6}));
    EXPECT_EQ(elements(b / 10), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(elements(a), (std::vector<float>{1, 2, 3}));

    hyperVector c(1, 2, 3);
    c += b;
    EXPECT_EQ(elements(c), (std::vector<float>{11, 22, 33}));
    c *= 2;
    EXPECT_EQ(elements(c), (std::vector<float>{22, 44, 66}));
    c /= 11;
    EXPECT_EQ(elements(c), (std::vector<float>{2, 4, 6}));

    hyperVector d(1, 2);
    // Unlike + and -, += does not check sizes; a shorter right operand is fatal through operator[]
    // (see below).
    d += hyperVector(1, 1, 1);  // a longer b is fine: only d.size elements are used
    EXPECT_EQ(elements(d), (std::vector<float>{2, 3}));
}

// 1 / 0 gives +inf, -1 / 0 gives -inf and 0 / 0 gives NaN, with no fatal error.
TEST(HyperVectorArithmetic, DivisionByZeroFollowsIeee)
{
    const hyperVector v = hyperVector(1, -1, 0) / 0.0f;
    EXPECT_TRUE(std::isinf(v[0]) && v[0] > 0);
    EXPECT_TRUE(std::isinf(v[1]) && v[1] < 0);
    EXPECT_TRUE(std::isnan(v[2]));
}

// + and - check sizes and stop with their own messages; += and dotProduct only fail when
// operator[] runs past the shorter vector.
TEST(HyperVectorArithmetic, MismatchedOperandsAreFatal)
{
    expectFatal([] { (void)(hyperVector(1, 2) + hyperVector(1, 2, 3)); },
                "Incompatable hypervector addition");
    expectFatal([] { (void)(hyperVector(1, 2, 3) - hyperVector(1, 2)); },
                "Incompatable hypervector subtraction");
    expectFatal([] { hyperVector a(1, 2, 3); a += hyperVector(1, 2); },
                "hyperVector::operator[] access out of range");
    expectFatal([] { (void)hyperVector(1, 2, 3).dotProduct(hyperVector(1, 2)); },
                "hyperVector::operator[] access out of range");
}

// normalise() returns the length it had before scaling; (3, 0, 4) has length 5 and becomes (0.6,
// 0, 0.8). A zero vector returns 0 and is left as it is.
TEST(HyperVectorProducts, NormsAndNormalise)
{
    hyperVector v(3, 0, 4);
    EXPECT_EQ(v.squaredLength(), 25.0f);
    EXPECT_EQ(v.length(), 5.0f);
    EXPECT_EQ(v.normalise(), 5.0f);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);

    hyperVector zero(0, 0, 0);
    EXPECT_EQ(zero.normalise(), 0.0f);
    EXPECT_EQ(elements(zero), (std::vector<float>{0, 0, 0}));

    EXPECT_EQ(hyperVector(1, 2, 3).dotProduct(hyperVector(4, -5, 6)), 12.0f);
}

TEST(HyperVectorProducts, SumsAreAccumulatedWiderThanFloat)
{
    // 1e20^2 overflows float but not the double accumulator; the float
    // result is then representable again after the square root.
    EXPECT_FLOAT_EQ(hyperVector(1e20f, 0, 0).length(), 1e20f);
    // 2^24 + 1 + 1 is lost step by step in float; in double it survives.
    const float big = 16777216.0f;
    // 16777216 + 1 + 1 = 16777218 only when the sum is kept wider than float.
    EXPECT_EQ(hyperVector(big, 1, 1).dotProduct(hyperVector(1, 1, 1)), 16777218.0f);
}

// (1,2,3) x (4,5,6) = (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3); a size other than 3 on
// either side is fatal.
TEST(HyperVectorProducts, CrossProduct)
{
    EXPECT_EQ(elements(hyperVector(1, 0, 0).crossProduct(hyperVector(0, 1, 0))),
              (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(elements(hyperVector(1, 2, 3).crossProduct(hyperVector(4, 5, 6))),
              (std::vector<float>{-3, 6, -3}));
    expectFatal([] { (void)hyperVector(1, 0).crossProduct(hyperVector(0, 1, 0)); },
                "hyperVector::crossProduct: both vectors aren't of size 3");
    expectFatal([] { (void)hyperVector(1, 0, 0).crossProduct(hyperVector(4)); },
                "hyperVector::crossProduct: both vectors aren't of size 3");
}

// Destroying a vector whose storage is null is fatal, with the message given below.
TEST(HyperVectorDestruction, NullStorageIsFatal)
{
    expectFatal(
        [] {
            auto* v = new hyperVector(2);
            delete[] v->data;
            v->data = nullptr;
            delete v;
        },
        "You fuckwit - you deleted an empty vector");
}

struct ReadCase {
    const char* text;
    std::vector<float> expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class HyperVectorRead : public ::testing::TestWithParam<ReadCase> {};

// The target starts as (1, 1, 1), so the read must replace its size as well as its values.
TEST_P(HyperVectorRead, WellFormedTextReadsAsWritten)
{
    std::istringstream in(GetParam().text);
    hyperVector v(1, 1, 1);
    in >> v;
    EXPECT_EQ(elements(v), GetParam().expected);
}

// Text is a label word, a count, a second label word and then that many values; white space and
// line breaks are free, labels may have up to 19 characters, and "p 0 v" reads an empty vector.
INSTANTIATE_TEST_SUITE_P(
    Texts, HyperVectorRead,
    ::testing::Values(ReadCase{"p 2 v 0.5 -1", {0.5f, -1.0f}}, ReadCase{"p 0 v", {}},
                      ReadCase{"pts 3 values 1 2 7", {1, 2, 7}},
                      ReadCase{"\n  a\t3\n\nb 1e2\n-2.5e-1 +3  ", {100.0f, -0.25f, 3.0f}},
                      ReadCase{"labelOfNineteenChar 1 labelOfNineteenChar 4", {4}}),
    [](const auto& info) { return "Text" + std::to_string(info.index); });

// One stream feeds both reads, and the second read consumes the stream to its end.
TEST(HyperVectorRead, ConsecutiveVectorsShareOneStream)
{
    std::istringstream in("line 2 pts 1 2\nline 3 pts 3 4 5\n");
    hyperVector a(0), b(0);
    in >> a >> b;
    EXPECT_EQ(elements(a), (std::vector<float>{1, 2}));
    EXPECT_EQ(elements(b), (std::vector<float>{3, 4, 5}));
    EXPECT_TRUE(in.eof());
}

struct BadReadCase {
    const char* name;
    const char* text;
    const char* message;
};

void PrintTo(const BadReadCase& c, std::ostream* os) { *os << c.name; }

class HyperVectorBadReadDeathTest : public ::testing::TestWithParam<BadReadCase> {};

TEST_P(HyperVectorBadReadDeathTest, IsRejectedWithOneFatalLine)
{
    const std::string text = GetParam().text;
    expectFatal(
        [&] {
            std::istringstream in(text);
            hyperVector v(0);
            in >> v;
        },
        GetParam().message);
}

// A count within range is only caught when the values run out, like "p 1000000000 v 1", while
// 99999999999 is rejected as too large before any value is read. An unreadable value gives the
// same message as text that stops early.
INSTANTIATE_TEST_SUITE_P(
    Texts, HyperVectorBadReadDeathTest,
    ::testing::Values(
        BadReadCase{"Empty", "", "hyperVector input: text ends before a label word"},
        BadReadCase{"NonNumericCount", "p x v 1", "hyperVector input: element count is not a number"},
        BadReadCase{"MissingCount", "p", "hyperVector input: element count is not a number"},
        BadReadCase{"NegativeCount", "p -2 v 1 2", "hyperVector input: negative element count"},
        BadReadCase{"HugeCount", "p 99999999999 v", "hyperVector input: element count too large"},
        BadReadCase{"LongFirstLabel", "labelOfTwentyCharsXX 1 v 1",
                    "hyperVector input: label word longer than 19 characters"},
        BadReadCase{"LongSecondLabel", "p 1 labelOfTwentyCharsXX 1",
                    "hyperVector input: label word longer than 19 characters"},
        BadReadCase{"MissingSecondLabel", "p 1", "hyperVector input: text ends before a label word"},
        BadReadCase{"Truncated", "p 3 v 1 2", "hyperVector input: text ends before all values are read"},
        BadReadCase{"UnreadableValue", "p 2 v 1 x",
                    "hyperVector input: text ends before all values are read"},
        BadReadCase{"CountBeyondText", "p 1000000000 v 1",
                    "hyperVector input: text ends before all values are read"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
