#include <cmath>

#include "models.h"

namespace {
// Angles of the rings from the pupil, denser at the front where the iris is.
constexpr double ringDegrees[] = {9, 18, 27, 38, 55, 80, 110, 140, 165};
constexpr int segments = 16;
}  // namespace

double eyeTextureRadius(double angleFromPupil)
{
    // Stretches the front of the ball over more of the picture.
    return 0.5 * std::pow(angleFromPupil / pi, 0.6);
}

Mesh buildEyeModel()
{
    Mesh mesh;
    const V3 centre{0, 0, 0};
    const V3 front{0, -1, 0};
    const Frame f(front);
    auto point = [&](double theta, double psi) {
        return f.u * (std::sin(theta) * std::cos(psi)) + f.v * (std::sin(theta) * std::sin(psi)) +
               f.w * std::cos(theta);
    };
    auto uvOf = [&](double theta, double psi) {
        const double r = eyeTextureRadius(theta);
        return UV{0.5 + r * std::cos(psi), 0.5 + r * std::sin(psi)};
    };
    const int pupil = mesh.addVertex(f.w * eyeRadius);
    std::vector<std::vector<int>> ringIds;
    for (double deg : ringDegrees) {
        std::vector<int> ring;
        for (int s = 0; s < segments; ++s)
            ring.push_back(mesh.addVertex(point(deg * pi / 180, 2 * pi * s / segments) * eyeRadius));
        ringIds.push_back(ring);
    }
    const int back = mesh.addVertex(f.w * -eyeRadius);
    fanToPole(mesh, pupil, ringIds.front(), centre);
    for (std::size_t r = 0; r + 1 < ringIds.size(); ++r)
        stitchRings(mesh, ringIds[r], ringIds[r + 1], centre);
    fanToPole(mesh, back, ringIds.back(), centre);

    // Per-corner coordinates from each corner's angles; a pole takes the
    // azimuth of the middle of the edge it faces.
    for (const auto& t : mesh.triangles) {
        std::array<double, 3> theta{}, psi{};
        for (int k = 0; k < 3; ++k) {
            const V3 d = unit(mesh.vertices[t[k]]);
            theta[k] = std::acos(std::max(-1.0, std::min(1.0, dot(d, f.w))));
            psi[k] = std::atan2(dot(d, f.v), dot(d, f.u));
        }
        std::array<UV, 3> uv;
        for (int k = 0; k < 3; ++k) {
            double p = psi[k];
            if (t[k] == pupil || t[k] == back) {
                const double a = psi[(k + 1) % 3], b = psi[(k + 2) % 3];
                p = std::atan2(std::sin(a) + std::sin(b), std::cos(a) + std::cos(b));
            }
            uv[k] = uvOf(theta[k], p);
        }
        mesh.cornerUV.push_back(uv);
    }
    liftFace(mesh, 0, 0);
    return mesh;
}
