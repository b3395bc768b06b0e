#include <cmath>

#include "models.h"

namespace {

constexpr int columns = 88;

// Cross-sections of the head from the crown to the bottom of the neck:
// height, half width, depth in front of and behind the axis.
struct Section {
    double z, halfWidth, front, back;
};
// A ring at the eyes' centre height and one just above and below it let the
// sockets open around the eyeballs while the lids cover their rims.
constexpr Section sections[] = {
    {0.683, 0.11, 0.13, 0.14},   {0.635, 0.21, 0.25, 0.27},   {0.560, 0.285, 0.345, 0.375},
    {0.460, 0.345, 0.415, 0.45}, {0.350, 0.375, 0.45, 0.485}, {0.245, 0.385, 0.46, 0.49},
    {0.175, 0.385, 0.46, 0.49},  {0.142, 0.382, 0.45, 0.485}, {0.097, 0.378, 0.44, 0.47},
    {0.052, 0.374, 0.435, 0.46}, {-0.020, 0.362, 0.43, 0.44}, {-0.100, 0.348, 0.43, 0.41},
    {-0.190, 0.325, 0.42, 0.37}, {-0.260, 0.295, 0.405, 0.32}, {-0.340, 0.24, 0.385, 0.26},
    {-0.460, 0.18, 0.18, 0.19},  {-0.700, 0.19, 0.17, 0.20},
};
constexpr int rings = sizeof sections / sizeof sections[0];

double bump(double phi, double z, double phi0, double z0, double sPhi, double sZ)
{
    const double a = (phi - phi0) / sPhi;
    const double b = (z - z0) / sZ;
    return std::exp(-0.5 * (a * a + b * b));
}

// Features added to the plain cross-section, in distance from the axis.
double relief(double phi, double z)
{
    const double deg = pi / 180;
    const double eyePhi = std::atan2(eyeX, headAxisY - eyeY);
    double r = 0;
    // Nose: a ridge growing from the bridge to the tip.
    const double noseShape = z > -0.1 && z < 0.16 ? (0.16 - z) / 0.26 : 0.0;
    r += 0.085 * noseShape * noseShape * std::exp(-0.5 * std::pow(phi / (4.8 * deg), 2)) *
         (z < -0.06 ? std::exp(-0.5 * std::pow((z + 0.06) / 0.025, 2)) : 1.0);
    // Eye sockets, brow ridge, cheeks.
    for (double side : {-1.0, 1.0}) {
        r -= 0.045 * bump(phi, z, side * eyePhi, eyeZ, 7 * deg, 0.015);
        r += 0.012 * bump(phi, z, side * 30 * deg, -0.06, 14 * deg, 0.07);
    }
    for (double side : {-1.0, 1.0})
        r += 0.014 * bump(phi, z, side * (eyePhi + 2 * deg), 0.185, 12 * deg, 0.03);
    // Lips and chin.
    r += 0.022 * bump(phi, z, 0, -0.195, 13 * deg, 0.025);
    r += 0.018 * bump(phi, z, 0, -0.255, 11 * deg, 0.022);
    r += 0.02 * bump(phi, z, 0, -0.335, 12 * deg, 0.03);
    return r;
}

V3 headPoint(const Section& s, double phi)
{
    const double sx = std::sin(phi), sy = std::cos(phi);
    const double depth = sy >= 0 ? s.front : s.back;
    const double r = 1.0 / std::sqrt(std::pow(sx / s.halfWidth, 2) + std::pow(sy / depth, 2)) + relief(phi, s.z);
    return {r * sx, headAxisY - r * sy, s.z};
}

UV headUV(V3 p)
{
    const double phi = std::atan2(p.x, headAxisY - p.y);
    return {0.5 + phi / (2 * pi), (p.z - headBottom) / (headTop - headBottom)};
}

// A closed, slightly cupped slab shaped like an ear.
void addEar(Mesh& mesh, double side)
{
    const int outline = 16;
    const V3 centre{side * 0.365, headAxisY + 0.03, 0.045};
    // The ear stands away from the head by about 15 degrees, its outer face
    // turned outwards and a little forwards.
    const double tilt = 15 * pi / 180;
    const V3 normal{side * std::cos(tilt), -0.25 * std::sin(tilt), 0};
    const V3 up{0, 0, 1};
    const V3 along = unit(cross(up, normal)) * side;  // front to back
    auto at = [&](double a, double scale, double offset) {
        // Wider at the top than at the lobe.
        const double halfHeight = 0.12, halfDepth = std::sin(a) > 0 ? 0.075 : 0.055;
        return centre + up * (halfHeight * scale * std::sin(a)) + along * (halfDepth * scale * std::cos(a)) +
               unit(normal) * offset;
    };
    std::vector<int> outer, rim, inner;
    for (int k = 0; k < outline; ++k) {
        const double a = 2 * pi * k / outline;
        outer.push_back(mesh.addVertex(at(a, 0.6, 0.022)));
        rim.push_back(mesh.addVertex(at(a, 1.0, 0.0)));
        inner.push_back(mesh.addVertex(at(a, 0.6, -0.022)));
    }
    const int outerPole = mesh.addVertex(centre + unit(normal) * 0.03);
    const int innerPole = mesh.addVertex(centre - unit(normal) * 0.03);
    fanToPole(mesh, outerPole, outer, centre);
    stitchRings(mesh, outer, rim, centre);
    stitchRings(mesh, rim, inner, centre);
    fanToPole(mesh, innerPole, inner, centre);
}

}  // namespace

Mesh buildHeadModel()
{
    Mesh mesh;
    const int crown = mesh.addVertex({0, headAxisY + 0.005, headTop});
    std::vector<std::vector<int>> ringIds;
    for (const Section& s : sections) {
        std::vector<int> ring;
        for (int j = 0; j < columns; ++j)
            ring.push_back(mesh.addVertex(headPoint(s, 2 * pi * j / columns - pi)));
        ringIds.push_back(ring);
    }
    const V3 middle{0, headAxisY, 0.1};
    fanToPole(mesh, crown, ringIds[0], middle);
    for (int k = 0; k + 1 < rings; ++k) {
        // The neck is a tube: its inside points lie on its axis.
        const double zMid = 0.5 * (sections[k].z + sections[k + 1].z);
        const V3 inside = zMid < -0.3 ? V3{0, headAxisY, zMid} : middle;
        stitchRings(mesh, ringIds[k], ringIds[k + 1], inside);
    }
    addEar(mesh, 1);
    addEar(mesh, -1);

    // Texture coordinates per corner; a triangle across the back seam takes
    // the continuation of its coordinates, and the crown takes the middle of
    // the edge it faces.
    for (const auto& t : mesh.triangles) {
        std::array<UV, 3> uv;
        for (int k = 0; k < 3; ++k)
            uv[k] = headUV(mesh.vertices[t[k]]);
        double lo = 1, hi = 0;
        for (int k = 0; k < 3; ++k)
            if (t[k] != crown) {
                lo = std::min(lo, uv[k].u);
                hi = std::max(hi, uv[k].u);
            }
        if (hi - lo > 0.5)
            for (auto& c : uv)
                if (c.u < 0.5)
                    c.u += 1;
        for (int k = 0; k < 3; ++k)
            if (t[k] == crown)
                uv[k].u = 0.5 * (uv[(k + 1) % 3].u + uv[(k + 2) % 3].u);
        mesh.cornerUV.push_back(uv);
    }
    liftFace(mesh, eyeY, eyeZ);
    return mesh;
}

void liftFace(Mesh& mesh, double y, double z)
{
    const double a = -headLiftDegrees * pi / 180;
    auto turn = [&](V3& p) {
        const double dy = p.y - y, dz = p.z - z;
        p.y = y + dy * std::cos(a) - dz * std::sin(a);
        p.z = z + dy * std::sin(a) + dz * std::cos(a);
    };
    for (V3& p : mesh.vertices)
        turn(p);
    for (V3& p : mesh.insidePoints)
        turn(p);
}
