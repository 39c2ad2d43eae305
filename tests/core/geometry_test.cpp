// The tracking geometry: the stated cases, the inverse of RotateByAngles over a grid,
// the two rotation forms against each other, unwrapping and the keyword lookup.
#include "geometry/geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/angles.h"
#include "geometry/keyword.h"

namespace ondrel {
namespace {

void ExpectNear(const Point3& actual, const Point3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Geometry, StatedCases) {
  Point3 zero;
  Normalise(zero);
  EXPECT_EQ(zero, (Point3{0, 0, 0}));
  EXPECT_EQ(RotateByQuaternion({1, 0, 0, 0}, {0, 0, 0}), (Point3{0, 0, 0}));
  // A half turn about Z, and a quaternion of norm 2 that scales by 4.
  ExpectNear(RotateByQuaternion({0, 0, 0, 1}, {1, 0, 0}), {-1, 0, 0}, 1e-6f);
  ExpectNear(RotateByQuaternion({2, 0, 0, 0}, {1, 2, 3}), {4, 8, 12}, 1e-5f);
  EXPECT_EQ(QuatMultiply({0, 1, 0, 0}, {0, 0, 1, 0}), (Quaternion{0, 0, 0, 1}));
  EXPECT_EQ(QuatConjugate({1, 2, 3, 4}), (Quaternion{1, -2, -3, -4}));
  EXPECT_FLOAT_EQ(Length({3, 4, 12}), 13.0f);

  struct Row {
    int mode;
    Point3 expected;
    bool supported;
  };
  const std::vector<Row> shuffles = {{0, {1, 2, 3}, true},
                                     {1, {-3, -1, 2}, true},
                                     {2, {-3, 1, 2}, true},
                                     {3, {1, 2, 3}, false},
                                     {-1, {1, 2, 3}, false}};
  for (const Row& row : shuffles) {
    SCOPED_TRACE(row.mode);
    Point3 v{1, 2, 3};
    EXPECT_EQ(ShuffleAxes(v, row.mode), row.supported);
    EXPECT_EQ(v, row.expected);
  }
}

TEST(Geometry, ConstantsAreTheStatedFloats) {
  EXPECT_EQ(static_cast<double>(kDegToRad), 0.01745329238474369);
  EXPECT_EQ(static_cast<double>(kRadToDeg), 57.2957763671875);
  EXPECT_EQ(kTwoPi, static_cast<float>(2 * M_PI));
  EXPECT_EQ(kPi, static_cast<float>(M_PI));
  EXPECT_EQ(kPiOverTwo, static_cast<float>(M_PI / 2));
  EXPECT_EQ(kThreePiOverTwo, static_cast<float>(3 * M_PI / 2));
}

TEST(Geometry, ForwardAndUpFollowTheConvention) {
  // Pan 90 degrees looks along +Y; tilt 90 looks up with the camera's up along -X.
  Point3 forward{1, 0, 0};
  RotateByAngles(forward, kPiOverTwo, 0, 0);
  ExpectNear(forward, {0, 1, 0}, 1e-6f);
  Point3 up{0, 0, 1};
  RotateByAngles(up, 0, kPiOverTwo, 0);
  ExpectNear(up, {-1, 0, 0}, 1e-6f);
  // A positive roll tips the up direction of a camera along +X towards +Y: Rx(-roll).
  Point3 rolled{0, 0, 1};
  RotateByAngles(rolled, 0, 0, kPiOverTwo);
  ExpectNear(rolled, {0, 1, 0}, 1e-6f);
}

TEST(Geometry, MatrixAndQuaternionRotationsAgree) {
  const std::vector<Point3> points = {{1, 0, 0}, {0, 0, 1}, {1, 2, 3}, {-4, 0.5f, 2}};
  for (float pan = -3.0f; pan <= 3.0f; pan += 0.75f) {
    for (float tilt = -1.5f; tilt <= 1.5f; tilt += 0.5f) {
      for (float roll = -3.0f; roll <= 3.0f; roll += 1.0f) {
        SCOPED_TRACE(testing::Message() << pan << " " << tilt << " " << roll);
        // Rz(pan) Ry(-tilt) Rx(-roll) as a product of unit quaternions.
        const Quaternion qz{std::cos(pan / 2), 0, 0, std::sin(pan / 2)};
        const Quaternion qy{std::cos(-tilt / 2), 0, std::sin(-tilt / 2), 0};
        const Quaternion qx{std::cos(-roll / 2), std::sin(-roll / 2), 0, 0};
        const Quaternion q = QuatMultiply(qz, QuatMultiply(qy, qx));
        const Matrix4 matrix = AnglesToMatrix(pan, tilt, roll);
        for (const Point3& p : points) {
          Point3 byAngles = p;
          RotateByAngles(byAngles, pan, tilt, roll);
          ExpectNear(TransformPoint(matrix, p), byAngles, 1e-5f);
          ExpectNear(RotatePointByAngles({pan, tilt, roll}, p), byAngles, 1e-5f);
          ExpectNear(RotateByQuaternion(q, p), byAngles, 1e-5f);
        }
      }
    }
  }
}

TEST(Geometry, PanTiltRollInvertsRotateByAngles) {
  const Point3 eye{1.5f, -2, 0.25f};
  for (float pan = -3.0f; pan <= 3.0f; pan += 0.5f) {
    for (float tilt = -1.5f; tilt <= 1.5f; tilt += 0.25f) {
      for (float roll = -3.0f; roll <= 3.0f; roll += 0.5f) {
        SCOPED_TRACE(testing::Message() << pan << " " << tilt << " " << roll);
        Point3 forward{1, 0, 0};
        RotateByAngles(forward, pan, tilt, roll);
        Point3 up{0, 0, 1};
        RotateByAngles(up, pan, tilt, roll);
        AngleHistory history{pan, roll};  // the previous pose is near
        const PanTiltRoll angles = PanTiltRollFromPoints(history, eye, eye + forward * 3.0f, eye + up);
        EXPECT_NEAR(angles.pan, pan, 1e-4f);
        EXPECT_NEAR(angles.tilt, tilt, 1e-4f);
        EXPECT_NEAR(angles.roll, roll, 1e-4f);
        EXPECT_EQ(history.lastPan, angles.pan);
        EXPECT_EQ(history.lastRoll, angles.roll);
      }
    }
  }
}

TEST(Geometry, PanTiltRollStatedCases) {
  struct Row {
    const char* name;
    AngleHistory before;
    Point3 eye, target, up;
    PanTiltRoll expected;
  };
  const std::vector<Row> rows = {
      {"pan 45", {}, {0, 0, 0}, {1, 1, 0}, {0, 0, 1}, {kPi / 4, 0, 0}},
      {"straight up", {}, {0, 0, 0}, {0, 0, 5}, {-1, 0, 0}, {0, kPiOverTwo, 0}},
      // atan2(0.01, -1) = 3.1316 is more than pi/2 from 0: over the top.
      {"flip", {}, {0, 0, 0}, {-1, 0.01f, 0}, {0, 0, 1}, {3.1316f - kPi, -kPi, kPi}},
      // Near a previous pan of 6.2, a pan of 0.1 is taken a turn up.
      {"unwrapped pan", {6.2f, 0}, {0, 0, 0}, {std::cos(0.1f), std::sin(0.1f), 0}, {0, 0, 1}, {0.1f + kTwoPi, 0, 0}},
      {"unwrapped roll",
       {0, -6.2f},
       {0, 0, 0},
       {1, 0, 0},
       {0, std::sin(-0.1f), std::cos(-0.1f)},
       {0, 0, -0.1f - kTwoPi}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AngleHistory history = row.before;
    const PanTiltRoll angles = PanTiltRollFromPoints(history, row.eye, row.target, row.up);
    EXPECT_NEAR(angles.pan, row.expected.pan, 2e-4f);
    EXPECT_NEAR(angles.tilt, row.expected.tilt, 2e-4f);
    // The flipped case's roll is a half turn either way: compare modulo 2 pi.
    EXPECT_NEAR(std::remainder(angles.roll - row.expected.roll, kTwoPi), 0.0f, 2e-4f);
  }
}

TEST(Geometry, UnwrapAngle) {
  struct Row {
    const char* name;
    float angle, last, limit;
    float expected;
    UnwrapOutcome outcome;
  };
  const float inf = INFINITY;
  const std::vector<Row> rows = {
      {"up across +pi", 0.1f, 6.2f, kThreePiOverTwo, 0.1f + kTwoPi, UnwrapOutcome::kWithin},
      {"up, limit pi", 0.1f, 6.2f, kPi, 0.1f + kTwoPi, UnwrapOutcome::kWithin},
      {"down across -pi", 3.1f, -3.1f, kPi, 3.1f - kTwoPi, UnwrapOutcome::kWithin},
      {"two turns down", 13.0f, 0.5f, kPi, 13.0f - kTwoPi - kTwoPi, UnwrapOutcome::kWithin},
      {"within", 1.0f, 0.0f, kThreePiOverTwo, 1.0f, UnwrapOutcome::kWithin},
      {"nan angle", NAN, 0.0f, kPi, NAN, UnwrapOutcome::kNotFinite},
      {"infinite angle", inf, 0.0f, kPi, inf, UnwrapOutcome::kNotFinite},
      {"nan last", 1.0f, NAN, kPi, 1.0f, UnwrapOutcome::kNotFinite},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const UnwrappedAngle result = UnwrapAngle(row.angle, row.last, row.limit);
    EXPECT_EQ(result.outcome, row.outcome);
    if (std::isnan(row.expected)) {
      EXPECT_TRUE(std::isnan(result.angle));
    } else if (std::isinf(row.expected)) {
      EXPECT_EQ(result.angle, row.expected);
    } else {
      EXPECT_NEAR(result.angle, row.expected, 1e-5f);
    }
  }
}

TEST(Geometry, UnwrapStopsAfterFiftyTurns) {
  const UnwrappedAngle far = UnwrapAngle(1000.0f, 0.0f, kThreePiOverTwo);
  EXPECT_EQ(far.outcome, UnwrapOutcome::kGaveUp);
  // Each turn is rounded to float, as the trackers do it.
  float expected = 1000.0f;
  for (int i = 0; i < 50; ++i) expected -= kTwoPi;
  EXPECT_EQ(far.angle, expected);
  EXPECT_GT(far.angle, 600.0f);  // still far from 0
  // Fifty turns exactly are enough.
  const UnwrappedAngle fifty = UnwrapAngle(50 * kTwoPi + 0.5f, 0.0f, kPi);
  EXPECT_EQ(fifty.outcome, UnwrapOutcome::kWithin);
  EXPECT_NEAR(fifty.angle, 0.5f, 1e-3f);
}

TEST(Geometry, NonFinitePointsDoNotStickInTheHistory) {
  AngleHistory history;
  const PanTiltRoll bad = PanTiltRollFromPoints(history, {0, 0, 0}, {NAN, 0, 0}, {0, 0, 1});
  EXPECT_TRUE(std::isnan(bad.pan));
  const PanTiltRoll good = PanTiltRollFromPoints(history, {0, 0, 0}, {1, 1, 0}, {0, 0, 1});
  EXPECT_NEAR(good.pan, kPi / 4, 1e-6f);
  EXPECT_NEAR(good.roll, 0.0f, 1e-6f);
  EXPECT_EQ(history.lastPan, good.pan);
}

TEST(Geometry, LookupKeyword) {
  static constexpr KeywordEntry kTypes[] = {{0, "Carts"}, {1, "Eulers"}, {2, "3Node"}, {3, "Quat"}, {4, "Euler3Node"}};
  struct Row {
    std::string token;
    int expected;
  };
  const std::vector<Row> rows = {
      {"quat", 3},
      {"QUAT", 3},
      {"EULER3", 4},
      {"Euler", 1},
      {"e", 1},
      {"3", 2},
      {"Quaternion", 0},
      {"Eulers3Node", 0},
      {"Banana", 0},
      {"", 0},
      {"Euler3Node", 4},
      // Bytes beyond ASCII compare as they are.
      {"\xC3\x89uler", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token);
    EXPECT_EQ(LookupKeyword(row.token, kTypes), row.expected);
  }
  // A token cut from a longer text is read over its own length only.
  const std::string text = "QuatX";
  EXPECT_EQ(LookupKeyword(std::string_view(text).substr(0, 4), kTypes), 3);
  EXPECT_EQ(LookupKeyword(std::string_view(), kTypes), 0);
}

}  // namespace
}  // namespace ondrel
