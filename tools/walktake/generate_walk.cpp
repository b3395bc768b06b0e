// Writes the shipped take "Tov_04.flu" and its line configuration
// "Tov_lines_no_head.cfg" into the folder named on the command line.
//
// The take is a person walking round a circle of 1.4 m radius, ten gait
// cycles of 60 frames each at 59.88 frames per second, so that the last frame
// leads smoothly into the first and the take loops without a jump. Markers
// follow the 41-marker layout of the recorded walks (millimetres, y up):
// 10-13 the head (back-left, front-left, front-right, back-right), 32-33 the
// left heel and toe, 34-35 the right heel and toe, 36 a still marker on the
// floor at the centre of the circle, at the height the foot markers have in
// stance. Everything is plain arithmetic on the frame number: the output is
// the same on every run.
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int frameCount = 600;
constexpr int cycleFrames = 60;
constexpr int markerCount = 41;
constexpr double pi = 3.14159265358979323846;
constexpr double radius = 1400.0;
constexpr double stride = 2.0 * pi * radius / (frameCount / cycleFrames);
constexpr double stanceHeight = 60.0;  // foot markers on the shoe, foot flat
constexpr double centre[3] = {2500.0, 0.0, -800.0};

struct V {
    double x, y, z;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(V a) { return std::sqrt(dot(a, a)); }
V unit(V a) { return a * (1.0 / length(a)); }

const V up{0.0, 1.0, 0.0};

double smooth(double u)
{
    u = u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
    return u * u * (3.0 - 2.0 * u);
}

// A place on the walk: the point of the circle at arc length s, moved
// sideways by `right` (positive to the walker's right, the inside).
struct Frame {
    V origin, forward, right;
    V at(double f, double r, double u) const { return origin + forward * f + right * r + up * u; }
};

Frame onPath(double s, double height)
{
    const double a = s / radius;
    Frame fr;
    fr.forward = {-std::sin(a), 0.0, std::cos(a)};
    fr.right = {-std::cos(a), 0.0, -std::sin(a)};
    fr.origin = V{centre[0], centre[1], centre[2]} + V{std::cos(a), 0.0, std::sin(a)} * radius +
                up * height;
    return fr;
}

struct Foot {
    V heel, toe, ankle;
};

// One foot at cycle time c (in cycles, its own phase): planted for 60% of the
// cycle, then swung one stride forward.
Foot foot(double c, double side)
{
    const double k = std::floor(c);
    const double phase = c - k;
    const double swing = phase < 0.6 ? 0.0 : (phase - 0.6) / 0.4;
    const double s = stride * (k + (phase < 0.6 ? 0.0 : smooth(swing)) + 0.3);
    const Frame at = onPath(s, 0.0);
    double heelLift = 0.0;
    if (phase >= 0.45 && phase < 0.6)
        heelLift = 50.0 * smooth((phase - 0.45) / 0.15);
    else if (phase >= 0.6)
        heelLift = 50.0 * (1.0 - smooth(swing)) + 90.0 * std::sin(pi * swing);
    const double toeLift = phase >= 0.6 ? 70.0 * std::sin(pi * swing) * (1.0 - 0.5 * swing) : 0.0;
    Foot f;
    f.heel = at.at(-60.0, side * 100.0, stanceHeight + heelLift);
    f.toe = at.at(150.0, side * 95.0, stanceHeight + toeLift);
    f.ankle = at.at(-10.0, side * 130.0, stanceHeight + 45.0 + 0.6 * heelLift);
    return f;
}

// The knee of a leg of two 430 mm bones from hip to ankle, bent forward.
V knee(V hip, V ankle, V forward)
{
    const double bone = 430.0;
    V d = ankle - hip;
    double span = length(d);
    if (span > 2.0 * bone - 5.0)
        span = 2.0 * bone - 5.0;
    const V dir = unit(d);
    const V bend = unit(forward - dir * dot(forward, dir));
    return hip + dir * (span / 2.0) + bend * std::sqrt(bone * bone - span * span / 4.0);
}

struct Arm {
    V upper, elbowMarker, forearm, wristA, wristB, finger;
};

Arm arm(V shoulder, double swing, V forward, V out)
{
    const double bend = 0.25 + 0.3 * std::sin(swing > 0.0 ? swing : 0.0);
    const V upperDir = up * -std::cos(swing) + forward * std::sin(swing);
    const V elbow = shoulder + upperDir * 300.0;
    const V foreDir = up * -std::cos(swing + bend) + forward * std::sin(swing + bend);
    const V wrist = elbow + foreDir * 270.0;
    Arm a;
    a.upper = shoulder + upperDir * 150.0 + out * 45.0;
    a.elbowMarker = elbow + out * 30.0 - forward * 20.0;
    a.forearm = elbow + foreDir * 135.0 + out * 35.0;
    a.wristA = wrist + forward * 25.0 + out * 20.0;
    a.wristB = wrist - forward * 25.0 + out * 20.0;
    a.finger = wrist + foreDir * 90.0;
    return a;
}

void frameMarkers(int n, V m[markerCount])
{
    const double cycle = static_cast<double>(n) / cycleFrames;
    const double w = 2.0 * pi * cycle;
    const Frame body = onPath(stride * cycle, 0.0);
    const V f = body.forward, r = body.right;

    const V pelvis = body.at(0.0, 20.0 * std::sin(w), 950.0 + 15.0 * std::cos(2.0 * w));
    auto local = [&](V base, double a, double b, double c) { return base + f * a + r * b + up * c; };
    m[0] = local(pelvis, 100.0, -120.0, 50.0);   // LASI
    m[1] = local(pelvis, 100.0, 120.0, 50.0);    // RASI
    m[2] = local(pelvis, -90.0, -50.0, 60.0);    // LPSI
    m[3] = local(pelvis, -90.0, 50.0, 60.0);     // RPSI
    m[40] = (m[2] + m[3]) * 0.5;                 // SACR
    const V chest = local(pelvis, 15.0, -10.0 * std::sin(w), 0.0);
    m[4] = local(chest, -70.0, 0.0, 550.0);      // C7
    m[5] = local(chest, -110.0, 0.0, 330.0);     // T10
    m[6] = local(chest, 60.0, 0.0, 500.0);       // CLAV
    m[7] = local(chest, 90.0, 0.0, 330.0);       // STRN
    m[8] = local(chest, -100.0, 80.0, 400.0);    // RBAK
    const V leftShoulder = local(chest, -20.0, -180.0, 520.0 + 8.0 * std::sin(w));
    const V rightShoulder = local(chest, -20.0, 180.0, 520.0 - 8.0 * std::sin(w));
    m[9] = leftShoulder;                         // LSHO
    m[14] = rightShoulder;                       // RSHO

    // The head turns a little from side to side and nods with each step.
    const V head = local(chest, 10.0, 0.0, 720.0 + 6.0 * std::cos(2.0 * w));
    const double yaw = 0.07 * std::sin(w + 0.3);
    const double nod = 25.0 * std::sin(2.0 * w);
    const V hf = f * std::cos(yaw) + r * std::sin(yaw);
    const V hr = r * std::cos(yaw) - f * std::sin(yaw);
    auto headPoint = [&](double a, double b, double c) { return head + hf * a + hr * b + up * c; };
    // As on a real head, the front markers (temples) sit lower than the back
    // ones: the marker plane leans forward by about 28 degrees.
    m[10] = headPoint(-80.0, -70.0, 45.0 - 0.3 * nod);  // LBHD
    m[11] = headPoint(90.0, -60.0, -45.0 + nod);        // LFHD
    m[12] = headPoint(90.0, 60.0, -45.0 + nod);         // RFHD
    m[13] = headPoint(-80.0, 70.0, 45.0 - 0.3 * nod);   // RBHD

    // Arms swing against the legs.
    const double swing = 0.3 * std::cos(w);
    const Arm la = arm(leftShoulder, swing, f, r * -1.0);
    const Arm ra = arm(rightShoulder, -swing, f, r);
    m[15] = la.upper; m[16] = la.elbowMarker; m[17] = la.forearm;
    m[18] = la.wristA; m[19] = la.wristB; m[20] = la.finger;
    m[21] = ra.upper; m[22] = ra.elbowMarker; m[23] = ra.forearm;
    m[24] = ra.wristA; m[25] = ra.wristB; m[26] = ra.finger;

    const Foot left = foot(cycle, -1.0);
    const Foot right = foot(cycle + 0.5, 1.0);
    const V leftHip = local(pelvis, 0.0, -90.0, -60.0);
    const V rightHip = local(pelvis, 0.0, 90.0, -60.0);
    const V leftKnee = knee(leftHip, left.ankle, f);
    const V rightKnee = knee(rightHip, right.ankle, f);
    m[27] = (leftHip + leftKnee) * 0.5 + r * -70.0;    // LTHI
    m[28] = leftKnee + r * -50.0;                      // LKNE
    m[29] = (leftKnee + left.ankle) * 0.5 + r * -50.0;  // LTIB
    m[30] = left.ankle;                                // LANK
    m[31] = (rightHip + rightKnee) * 0.5 + r * 70.0;   // RTHI
    m[32] = left.heel;                                 // LHEE
    m[33] = left.toe;                                  // LTOE
    m[34] = right.heel;                                // RHEE
    m[35] = right.toe;                                 // RTOE
    m[36] = {centre[0], centre[1] + stanceHeight, centre[2]};  // DATUM
    m[37] = rightKnee + r * 50.0;                      // RKNE
    m[38] = (rightKnee + right.ankle) * 0.5 + r * 50.0;  // RTIB
    m[39] = right.ankle;                               // RANK
}

// The body without the head: pelvis, legs with feet, trunk and shoulders,
// arms with hands (1-based marker numbers).
const char* const lineConfiguration =
    "13\n"
    "line 5 pts 1 2 4 3 1\n"
    "line 6 pts 1 29 31 33 34 31\n"
    "line 6 pts 2 38 40 35 36 40\n"
    "line 3 pts 28 29 30\n"
    "line 3 pts 32 38 39\n"
    "line 3 pts 41 6 5\n"
    "line 3 pts 10 5 15\n"
    "line 3 pts 10 7 15\n"
    "line 3 pts 7 8 9\n"
    "line 5 pts 10 17 19 20 17\n"
    "line 3 pts 19 21 20\n"
    "line 5 pts 15 23 25 26 23\n"
    "line 3 pts 25 27 26\n";

bool writeFile(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "walktake: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: walktake <output folder>\n");
        return 1;
    }
    const std::string folder = argv[1];
    std::string take = "number of_frames " + std::to_string(frameCount) + "\nnumber of_markers " +
                       std::to_string(markerCount) + "\nextra count 0\n";
    char line[128];
    V m[markerCount];
    for (int n = 0; n < frameCount; ++n) {
        frameMarkers(n, m);
        for (const V& p : m) {
            std::snprintf(line, sizeof line, "%.2f %.2f %.2f\n", p.x + 0.0, p.y + 0.0, p.z + 0.0);
            take += line;
        }
    }
    if (!writeFile(folder + "/Tov_04.flu", take) ||
        !writeFile(folder + "/Tov_lines_no_head.cfg", lineConfiguration))
        return 1;
    return 0;
}
