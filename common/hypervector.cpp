/*
 * Builds hyperVector on a per-thread store of float arrays of length 0 to 32. allocate and release
 * send short lengths to that store and longer ones to plain new and delete. Every vector releases
 * its array with the length it allocated it with, since the store files arrays by length. Binary
 * arithmetic checks that lengths match and returns a new vector, and sums of products add up in
 * double. The text reader checks each field and fails fatally before the target vector is
 * replaced.
 */
#include "hypervector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fatal.h"

namespace {
constexpr float absentComponent = -9999.0f;
constexpr std::size_t maxLabelLength = 19;

// Short arrays are kept for reuse, per thread and per length. The tracker
// builds and drops hundreds of short vectors on every camera frame (one pair
// per region), a churn the general allocator serves slowly: it merges the
// freed chunks and splits them again on every frame.
class ShortArrays {
public:
    static constexpr int longest = 32;  // floats
    static constexpr int depth = 1024;  // arrays kept per length

    ~ShortArrays();
    // Pops the head of the list for length n. The first bytes of a kept array hold the pointer to
    // the next kept array, and memcpy copies it out because the storage is typed as floats. An
    // empty list falls back to new with at least two floats, so a pointer fits when the array is
    // later kept.
    float* take(int n)
    {
        float* array = kept[n];
        if (array == nullptr)
            return new float[static_cast<std::size_t>(n < 2 ? 2 : n)];  // room for the link
        std::memcpy(&kept[n], array, sizeof(float*));
        --count[n];
        return array;
    }
    // Pushes the array onto the list for its length; once 1024 arrays of that length are kept,
    // further ones are freed.
    void give(float* array, int n)
    {
        if (count[n] == depth) {
            delete[] array;
            return;
        }
        std::memcpy(array, &kept[n], sizeof(float*));  // the next kept array
        kept[n] = array;
        ++count[n];
    }

private:
    float* kept[longest + 1] = {};
    int count[longest + 1] = {};
};

thread_local ShortArrays shortArrays;
// Vectors that outlive their thread's store (static ones, at exit) free their
// arrays directly.
thread_local bool shortArraysGone = false;

// The store is marked gone before freeing, so a vector destroyed later during this thread's exit
// frees its array directly and does not touch the dead lists.
ShortArrays::~ShortArrays()
{
    shortArraysGone = true;
    for (int n = 0; n <= longest; ++n)
        while (kept[n] != nullptr) {
            float* array = kept[n];
            std::memcpy(&kept[n], array, sizeof(float*));
            delete[] array;
        }
}

// n must be the length later passed to release, because a kept array is handed out again only to a
// vector of exactly that length.
float* allocate(int n)
{
    if (n < 0)
        fatalError("hyperVector: negative size");
    if (n <= ShortArrays::longest && !shortArraysGone)
        return shortArrays.take(n);
    return new float[static_cast<std::size_t>(n <= ShortArrays::longest && n < 2 ? 2 : n)];
}

void release(float* array, int n)
{
    if (n <= ShortArrays::longest && !shortArraysGone)
        shortArrays.give(array, n);
    else
        delete[] array;
}
}  // namespace

hyperVector::hyperVector(int n, const float* values) : size(n), data(allocate(n))
{
    if (values != nullptr)
        std::memcpy(data, values, static_cast<std::size_t>(size) * sizeof(float));
    else
        std::fill(data, data + size, 0.0f);
}

hyperVector::hyperVector(float x, float y, float z)
    : size(z == absentComponent ? 2 : 3), data(allocate(size))
{
    data[0] = x;
    data[1] = y;
    if (size == 3)
        data[2] = z;
}

hyperVector::hyperVector(const hyperVector& other) : size(other.size), data(allocate(other.size))
{
    for (int i = 0; i < size; ++i)
        data[i] = other.data[i];
}

hyperVector& hyperVector::operator=(const hyperVector& other)
{
    // Self-assignment is caught by comparing arrays. When the lengths differ, the old array goes
    // back under its old length before one of the new length is taken.
    if (data == other.data)
        return *this;
    if (size != other.size) {
        release(data, size);
        size = other.size;
        data = allocate(size);
    }
    for (int i = 0; i < size; ++i)
        data[i] = other.data[i];
    return *this;
}

hyperVector::~hyperVector()
{
    if (data == nullptr)
        fatalError("You fuckwit - you deleted an empty vector");
    release(data, size);
}

float& hyperVector::operator[](std::uint32_t index)
{
    // A negative int passed as the index arrives as a large unsigned value (-1 becomes
    // 4294967295), so this one comparison also rejects it.
    if (size < 0 || index >= static_cast<std::uint32_t>(size))
        fatalError("hyperVector::operator[] access out of range");
    return data[index];
}

const float& hyperVector::operator[](std::uint32_t index) const
{
    if (size < 0 || index >= static_cast<std::uint32_t>(size))
        fatalError("hyperVector::operator[] access out of range");
    return data[index];
}

hyperVector hyperVector::operator+(const hyperVector& b) const
{
    if (size != b.size)
        fatalError("Incompatable hypervector addition");
    hyperVector result(size);
    for (int i = 0; i < size; ++i)
        result.data[i] = b.data[i] + data[i];
    return result;
}

hyperVector hyperVector::operator-(const hyperVector& b) const
{
    if (size != b.size)
        fatalError("Incompatable hypervector subtraction");
    hyperVector result(size);
    for (int i = 0; i < size; ++i)
        result.data[i] = data[i] - b.data[i];
    return result;
}

hyperVector hyperVector::operator*(float s) const
{
    hyperVector result(size);
    for (int i = 0; i < size; ++i)
        result.data[i] = s * data[i];
    return result;
}

hyperVector hyperVector::operator/(float s) const
{
    hyperVector result(size);
    for (int i = 0; i < size; ++i)
        result.data[i] = data[i] / s;
    return result;
}

void hyperVector::operator+=(const hyperVector& b)
{
    // Elements of b past this vector's length are ignored.
    for (int i = 0; i < size; ++i)
        data[i] = b[static_cast<std::uint32_t>(i)] + data[i];
}

void hyperVector::operator*=(float s)
{
    for (int i = 0; i < size; ++i)
        data[i] = s * data[i];
}

void hyperVector::operator/=(float s)
{
    for (int i = 0; i < size; ++i)
        data[i] = data[i] / s;
}

float hyperVector::dotProduct(const hyperVector& b) const
{
    // The products add up in double and are rounded to float once at the end.
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
        sum += static_cast<double>(data[i]) * b[static_cast<std::uint32_t>(i)];
    return static_cast<float>(sum);
}

float hyperVector::squaredLength() const
{
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
        sum += static_cast<double>(data[i]) * data[i];
    return static_cast<float>(sum);
}

float hyperVector::length() const
{
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
        sum += static_cast<double>(data[i]) * data[i];
    return static_cast<float>(std::sqrt(sum));
}

float hyperVector::normalise()
{
    // Example: (3, 4) has length 5, becomes (0.6, 0.8), and 5 is returned.
    const float l = length();
    for (int i = 0; i < size; ++i)
        data[i] = l == 0.0f ? 0.0f : data[i] / l;
    return l;
}

hyperVector hyperVector::crossProduct(const hyperVector& b) const
{
    if (size != 3 || b.size != 3)
        fatalError("hyperVector::crossProduct: both vectors aren't of size 3");
    const float* a = data;
    const float* c = b.data;
    // Example: (1, 0, 0) crossed with (0, 1, 0) gives (0, 0, 1).
    return hyperVector(a[1] * c[2] - a[2] * c[1], a[2] * c[0] - c[2] * a[0], c[1] * a[0] - a[1] * c[0]);
}

namespace {
// Reads and discards one whitespace-delimited word; the only checks are that it exists and is at
// most 19 characters long.
void readLabel(std::istream& in)
{
    std::string label;
    if (!(in >> label))
        fatalError("hyperVector input: text ends before a label word");
    if (label.size() > maxLabelLength)
        fatalError("hyperVector input: label word longer than 19 characters");
}
}  // namespace

std::istream& operator>>(std::istream& in, hyperVector& v)
{
    readLabel(in);
    // The count is read as a 64-bit number, so a value beyond int range is rejected and does not
    // wrap in the cast below.
    long long count = 0;
    if (!(in >> count))
        fatalError("hyperVector input: element count is not a number");
    if (count < 0)
        fatalError("hyperVector input: negative element count");
    if (count > 0x7fffffff)
        fatalError("hyperVector input: element count too large");
    readLabel(in);

    // The values are gathered before the vector is built, so a count the
    // text cannot back up fails at the end of the text, not in the allocator.
    std::vector<float> values;
    // Capping the reservation at 4096 keeps a large claimed count from allocating up front; the
    // vector grows only as values are actually read.
    values.reserve(static_cast<std::size_t>(count < 4096 ? count : 4096));
    for (long long i = 0; i < count; ++i) {
        float value = 0.0f;
        if (!(in >> value))
            fatalError("hyperVector input: text ends before all values are read");
        values.push_back(value);
    }
    // Example: the text "pos 3 vals 1 2 3" gives a three-element vector, and a count of 0 gives an
    // empty one.
    v = hyperVector(static_cast<int>(count), values.data());
    in >> std::ws;
    return in;
}
