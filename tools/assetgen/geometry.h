// Small vector maths and a triangle-mesh builder for the model generator.
#pragma once

#include <array>
#include <cmath>
#include <vector>

struct V3 {
    double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 unit(V3 a) { return a * (1.0 / length(a)); }

constexpr double pi = 3.14159265358979323846;

struct UV {
    double u = 0, v = 0;
};

// One model under construction. Every triangle records a point inside the
// solid it bounds, so the generator can check that it faces away from it
// (or towards it, for a model seen from inside).
struct Mesh {
    std::vector<V3> vertices;
    std::vector<std::array<int, 3>> triangles;
    std::vector<V3> insidePoints;  // one per triangle
    std::vector<std::array<UV, 3>> cornerUV;  // one per triangle when per-corner texturing is used

    int addVertex(V3 p)
    {
        vertices.push_back(p);
        return static_cast<int>(vertices.size()) - 1;
    }
    void addTriangle(int a, int b, int c, V3 inside)
    {
        triangles.push_back({a, b, c});
        insidePoints.push_back(inside);
    }
};

// Frame with `axis` as its third direction.
struct Frame {
    V3 u, v, w;
    explicit Frame(V3 axis)
    {
        w = unit(axis);
        const V3 helper = std::fabs(w.y) < 0.9 ? V3{0, 1, 0} : V3{1, 0, 0};
        u = unit(cross(helper, w));
        v = cross(w, u);
    }
};

// A closed sphere with poles along `axis`: segments x rings + 2 vertices,
// 2 x segments x rings triangles.
void addSphere(Mesh& mesh, V3 centre, double radius, V3 axis, int segments, int rings);

// An open tube from a to b (ends left open, to be hidden inside other parts).
// When capEnd is true the end at b is closed by a fan around a centre vertex.
void addTube(Mesh& mesh, V3 a, V3 b, double radius, int segments, int rings, bool capEnd);

// Quad strip between two rings of equal size, wound so that the triangles
// face away from `inside`.
void stitchRings(Mesh& mesh, const std::vector<int>& ringA, const std::vector<int>& ringB, V3 inside);
void fanToPole(Mesh& mesh, int pole, const std::vector<int>& ring, V3 inside);
