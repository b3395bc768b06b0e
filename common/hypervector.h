// The one numeric vector type of the system: a heap array of 32-bit floats
// whose length is fixed when built and changes only through assignment.
// Every misuse it detects is fatal.
#pragma once

#include <cstdint>
#include <istream>

class hyperVector {
public:
    int size;
    float* data;

    explicit hyperVector(int n, const float* values = nullptr);
    // A z of exactly -9999 marks an absent third element: the result is a 2-vector.
    hyperVector(float x, float y, float z = -9999.0f);
    hyperVector(const hyperVector& other);
    hyperVector& operator=(const hyperVector& other);
    ~hyperVector();

    float& operator[](std::uint32_t index);
    const float& operator[](std::uint32_t index) const;

    hyperVector operator+(const hyperVector& b) const;
    hyperVector operator-(const hyperVector& b) const;
    hyperVector operator*(float s) const;
    hyperVector operator/(float s) const;

    // b must hold at least size elements; a shorter b is fatal through the
    // range-checked access.
    void operator+=(const hyperVector& b);
    void operator*=(float s);
    void operator/=(float s);

    float dotProduct(const hyperVector& b) const;
    float length() const;
    float squaredLength() const;
    // Returns the length before division; a zero vector stays zero.
    float normalise();
    hyperVector crossProduct(const hyperVector& b) const;
};

// Reads the text form "label count label v0 v1 ...". Input that does not
// follow it is fatal with a message naming the fault.
std::istream& operator>>(std::istream& in, hyperVector& v);
