#include "models.h"

namespace {
// Turns a cube corner direction (1, 1, 1) to the vertical.
V3 standOnCorner(V3 p)
{
    const V3 a = unit(V3{1, 1, 1});
    const V3 b{0, 1, 0};
    const V3 k = unit(cross(a, b));
    const double c = dot(a, b);
    const double s = length(cross(a, b));
    // Rodrigues' rotation of p about k by the angle between a and b.
    return p * c + cross(k, p) * s + k * (dot(k, p) * (1 - c));
}
}  // namespace

Mesh buildIntroModel()
{
    Mesh mesh;
    const double edge = 0.42;
    const double sphereRadius = 0.088;
    const V3 centre{0, 0.05, 0};
    const double groundY = centre.y - edge * std::sqrt(3.0) / 2 - sphereRadius - 0.07;

    std::vector<V3> corners;
    for (int i = 0; i < 8; ++i) {
        const V3 c{(i & 1) ? 0.5 : -0.5, (i & 2) ? 0.5 : -0.5, (i & 4) ? 0.5 : -0.5};
        corners.push_back(centre + standOnCorner(c * edge));
    }
    const V3 up{0, 1, 0};
    addSphere(mesh, centre, sphereRadius, up, 13, 7);
    for (const V3& c : corners)
        addSphere(mesh, c, sphereRadius, up, 13, 7);

    // Tube ends stop inside the spheres, so their open rims never show.
    const double inset = 0.8 * sphereRadius;
    auto join = [&](V3 a, V3 b, double radius, int segments) {
        const V3 d = unit(b - a);
        addTube(mesh, a + d * inset, b - d * inset, radius, segments, 2, false);
    };
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit))
                join(corners[i], corners[i | bit], 0.024, 19);
    for (const V3& c : corners)
        join(centre, c, 0.03, 21);

    // Three legs from the spheres next to the lowest corner, closed at the
    // ground.
    for (int bit = 1; bit < 8; bit <<= 1) {
        const V3 top = corners[bit];
        const V3 foot{top.x * 1.3, groundY, top.z * 1.3};
        const V3 d = unit(foot - top);
        addTube(mesh, top + d * inset, foot, 0.028, 11, 3, true);
    }
    return mesh;
}
