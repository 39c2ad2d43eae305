#pragma once
// Single-precision points, quaternions and rotation matrices for the tracking pages.
// Every stored value and intermediate is a 32-bit float, so results match the
// trackers' own arithmetic to the last bit that the displays show.
//
// Frame: +Z is up; pan turns about +Z from +X towards +Y; tilt is positive when the
// line of sight rises; roll turns about the line of sight. An unrotated camera looks
// along +X with +Z up. Angles are radians.
#include <array>
#include <cstddef>

namespace ondrel {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kThreePiOverTwo = 4.712389f;
constexpr float kPi = 3.1415927f;
constexpr float kPiOverTwo = 1.5707964f;

// A point, a direction, or an angle triple (x = pan, y = tilt, z = roll).
struct Point3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Point3&) const = default;
};
Point3 operator+(const Point3& a, const Point3& b);
Point3 operator*(const Point3& a, float s);

// Scalar first; no operation here normalises.
struct Quaternion {
  float w = 1, x = 0, y = 0, z = 0;
  bool operator==(const Quaternion&) const = default;
};

// Row-major; a point is the row vector [x y z 1] times the matrix, so row 3 holds the
// translation (always zero here: these are rotations).
struct Matrix4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float At(int row, int column) const { return m[static_cast<std::size_t>(row * 4 + column)]; }
};

float Length(const Point3& v);
// Unchanged when the length is 0.
void Normalise(Point3& v);

// Rz(pan) * Ry(-tilt) * Rx(-roll) * v, in place.
void RotateByAngles(Point3& v, float pan, float tilt, float roll);
Matrix4 AnglesToMatrix(float pan, float tilt, float roll);
Point3 TransformPoint(const Matrix4& matrix, const Point3& v);
// angles.x, .y, .z are pan, tilt and roll.
Point3 RotatePointByAngles(const Point3& angles, const Point3& v);

Quaternion QuatMultiply(const Quaternion& a, const Quaternion& b);
Quaternion QuatConjugate(const Quaternion& q);
// q * v * conj(q) on v's direction, times v's length: a non-unit q also scales by |q|^2.
Point3 RotateByQuaternion(const Quaternion& q, const Point3& v);

// A tracker's axis order into ours, in place: 0 as is, 1 (x,y,z) -> (-z,-x,y),
// 2 (x,y,z) -> (-z,x,y). Any other mode leaves v and returns false.
bool ShuffleAxes(Point3& v, int mode);

}  // namespace ondrel
