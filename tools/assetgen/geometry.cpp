/*
 * Builds triangle surfaces from rings of vertices. `addFacingOut` picks each triangle's winding by
 * comparing its normal with the direction from an inside point to its centroid, and `stitchRings`
 * and `fanToPole` apply it to quad strips and pole fans. `addSphere` and `addTube` lay rings out
 * in a Frame around an axis and join them with those two. Every triangle records its inside point
 * through `Mesh::addTriangle`.
 */
#include "geometry.h"

namespace {
// Chooses the winding of a, b, c so that the triangle faces away from `inside`.
void addFacingOut(Mesh& mesh, int a, int b, int c, V3 inside)
{
    const V3& pa = mesh.vertices[a];
    // (a−c)×(b−c) is the normal of the winding a, b, c. For a=(1,0,0), b=(0,1,0), c=(0,0,0) it is
    // (0,0,1); with inside at (0,0,−1) the dot product is 1, so the order is kept.
    const V3 n = cross(pa - mesh.vertices[c], mesh.vertices[b] - mesh.vertices[c]);
    const V3 centroid = (pa + mesh.vertices[b] + mesh.vertices[c]) * (1.0 / 3.0);
    // A zero product, as for a degenerate triangle, keeps the given order.
    if (dot(n, centroid - inside) >= 0)
        mesh.addTriangle(a, b, c, inside);
    else
        mesh.addTriangle(a, c, b, inside);
}
}  // namespace

void stitchRings(Mesh& mesh, const std::vector<int>& ringA, const std::vector<int>& ringB, V3 inside)
{
    const std::size_t n = ringA.size();
    for (std::size_t j = 0; j < n; ++j) {
        // k wraps to 0 for the last j, closing the strip around the ring.
        const std::size_t k = (j + 1) % n;
        // Each quad between the rings becomes two triangles sharing the diagonal
        // ringA[j]–ringB[k].
        addFacingOut(mesh, ringA[j], ringB[j], ringB[k], inside);
        addFacingOut(mesh, ringA[j], ringB[k], ringA[k], inside);
    }
}

void fanToPole(Mesh& mesh, int pole, const std::vector<int>& ring, V3 inside)
{
    const std::size_t n = ring.size();
    for (std::size_t j = 0; j < n; ++j)
        addFacingOut(mesh, pole, ring[j], ring[(j + 1) % n], inside);
}

void addSphere(Mesh& mesh, V3 centre, double radius, V3 axis, int segments, int rings)
{
    const Frame f(axis);
    const int top = mesh.addVertex(centre + f.w * radius);
    std::vector<std::vector<int>> ringIds;
    for (int r = 1; r <= rings; ++r) {
        // Rings sit strictly between the poles; with rings=3 they lie at 45°, 90° and 135° from
        // the top.
        const double theta = pi * r / (rings + 1);
        std::vector<int> ring;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2 * pi * s / segments;
            const V3 d = f.u * (std::sin(theta) * std::cos(phi)) + f.v * (std::sin(theta) * std::sin(phi)) +
                         f.w * std::cos(theta);
            ring.push_back(mesh.addVertex(centre + d * radius));
        }
        ringIds.push_back(ring);
    }
    const int bottom = mesh.addVertex(centre - f.w * radius);
    fanToPole(mesh, top, ringIds.front(), centre);
    for (int r = 0; r + 1 < rings; ++r)
        stitchRings(mesh, ringIds[r], ringIds[r + 1], centre);
    fanToPole(mesh, bottom, ringIds.back(), centre);
}

void addTube(Mesh& mesh, V3 a, V3 b, double radius, int segments, int rings, bool capEnd)
{
    const Frame f(b - a);
    std::vector<std::vector<int>> ringIds;
    for (int r = 0; r < rings; ++r) {
        // Rings are spread evenly from a to b: with rings=3 they sit at fractions 0, 0.5 and 1.
        const V3 c = a + (b - a) * (static_cast<double>(r) / (rings - 1));
        std::vector<int> ring;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2 * pi * s / segments;
            ring.push_back(mesh.addVertex(c + f.u * (radius * std::cos(phi)) + f.v * (radius * std::sin(phi))));
        }
        ringIds.push_back(ring);
    }
    for (int r = 0; r + 1 < rings; ++r) {
        // The inside point of a tube segment is on its axis, level with it.
        const V3 inside = a + (b - a) * ((r + 0.5) / (rings - 1));
        stitchRings(mesh, ringIds[r], ringIds[r + 1], inside);
    }
    if (capEnd) {
        const int centre = mesh.addVertex(b);
        // The inside point lies one radius back from b along the axis, so the cap faces outward
        // beyond b.
        fanToPole(mesh, centre, ringIds.back(), b - f.w * radius);
    }
}
