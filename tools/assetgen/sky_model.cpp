#include <cmath>

#include "models.h"

SkyDome buildSkyModel()
{
    SkyDome sky;
    Mesh& mesh = sky.mesh;
    const int segments = 20, rings = 10;
    const double top = 81, bottom = skyLowestElevation;
    const int zenith = mesh.addVertex({0, 1, 0});
    std::vector<std::vector<int>> ringIds;
    for (int r = 0; r < rings; ++r) {
        const double elevation = (top + (bottom - top) * r / (rings - 1)) * pi / 180;
        std::vector<int> ring;
        for (int s = 0; s < segments; ++s) {
            const double a = 2 * pi * s / segments;
            ring.push_back(mesh.addVertex(
                {std::cos(elevation) * std::cos(a), std::sin(elevation), std::cos(elevation) * std::sin(a)}));
        }
        ringIds.push_back(ring);
    }
    // Seen from inside: every triangle faces the centre, so the inside point
    // is placed far outside along the triangle's direction.
    auto outsideOf = [&](int a, int b, int c) {
        const V3 m = (mesh.vertices[a] + mesh.vertices[b] + mesh.vertices[c]) * (1.0 / 3.0);
        return m * 3.0;
    };
    // Texture coordinates: one per ring point plus a repeated seam column,
    // and one for the zenith. v runs from 0.5 (lowest ring) to 1 (zenith).
    auto uvIndex = [&](int r, int s) { return 1 + r * (segments + 1) + s; };
    sky.texCoords.push_back({0.5, 1.0});
    for (int r = 0; r < rings; ++r) {
        const double elevation = top + (bottom - top) * r / (rings - 1);
        const double v = 0.5 + 0.5 * (elevation - bottom) / (90 - bottom);
        for (int s = 0; s <= segments; ++s)
            sky.texCoords.push_back({static_cast<double>(s) / segments, v});
    }
    auto add = [&](int a, int b, int c, std::array<int, 3> uv) {
        const V3 n = cross(mesh.vertices[a] - mesh.vertices[c], mesh.vertices[b] - mesh.vertices[c]);
        const V3 m = mesh.vertices[a] + mesh.vertices[b] + mesh.vertices[c];
        if (dot(n, m) > 0) {  // would face outwards: turn it
            std::swap(b, c);
            std::swap(uv[1], uv[2]);
        }
        mesh.addTriangle(a, b, c, outsideOf(a, b, c));
        sky.triangleUV.push_back(uv);
    };
    for (int s = 0; s < segments; ++s)
        add(zenith, ringIds[0][s], ringIds[0][(s + 1) % segments], {0, uvIndex(0, s), uvIndex(0, s + 1)});
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const int s1 = (s + 1) % segments;
            add(ringIds[r][s], ringIds[r + 1][s], ringIds[r + 1][s1],
                {uvIndex(r, s), uvIndex(r + 1, s), uvIndex(r + 1, s + 1)});
            add(ringIds[r][s], ringIds[r + 1][s1], ringIds[r][s1],
                {uvIndex(r, s), uvIndex(r + 1, s + 1), uvIndex(r, s + 1)});
        }
    return sky;
}
