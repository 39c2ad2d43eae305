#include "geometry/geometry.h"

#include <cmath>

namespace ondrel {

Point3 operator+(const Point3& a, const Point3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 operator*(const Point3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

float Length(const Point3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void Normalise(Point3& v) {
  const float length = Length(v);
  if (length == 0.0f) return;
  v.x /= length;
  v.y /= length;
  v.z /= length;
}

void RotateByAngles(Point3& v, float pan, float tilt, float roll) {
  const float cp = std::cos(pan), sp = std::sin(pan);
  const float ct = std::cos(tilt), st = std::sin(tilt);
  const float cr = std::cos(roll), sr = std::sin(roll);
  const Point3 in = v;
  v.x = in.x * cp * ct + in.y * (cp * st * sr - sp * cr) - in.z * (cp * st * cr + sp * sr);
  v.y = in.x * sp * ct + in.y * (cp * cr + sp * st * sr) + in.z * (cp * sr - sp * st * cr);
  v.z = in.x * st - in.y * ct * sr + in.z * ct * cr;
}

Matrix4 AnglesToMatrix(float pan, float tilt, float roll) {
  const float cp = std::cos(pan), sp = std::sin(pan);
  const float ct = std::cos(tilt), st = std::sin(tilt);
  const float cr = std::cos(roll), sr = std::sin(roll);
  Matrix4 r;
  r.m = {cp * ct,
         sp * ct,
         st,
         0,
         cp * st * sr - sp * cr,
         cp * cr + sp * st * sr,
         -ct * sr,
         0,
         -cp * st * cr - sp * sr,
         cp * sr - sp * st * cr,
         ct * cr,
         0,
         0,
         0,
         0,
         1};
  return r;
}

Point3 TransformPoint(const Matrix4& a, const Point3& v) {
  return {a.At(0, 0) * v.x + a.At(1, 0) * v.y + a.At(2, 0) * v.z + a.At(3, 0),
          a.At(0, 1) * v.x + a.At(1, 1) * v.y + a.At(2, 1) * v.z + a.At(3, 1),
          a.At(0, 2) * v.x + a.At(1, 2) * v.y + a.At(2, 2) * v.z + a.At(3, 2)};
}

Point3 RotatePointByAngles(const Point3& angles, const Point3& v) {
  return TransformPoint(AnglesToMatrix(angles.x, angles.y, angles.z), v);
}

Quaternion QuatMultiply(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Quaternion QuatConjugate(const Quaternion& q) { return {q.w, -q.x, -q.y, -q.z}; }

Point3 RotateByQuaternion(const Quaternion& q, const Point3& v) {
  const float length = Length(v);
  Point3 unit = v;
  Normalise(unit);
  const Quaternion r = QuatMultiply(QuatMultiply(q, {0, unit.x, unit.y, unit.z}), QuatConjugate(q));
  return {length * r.x, length * r.y, length * r.z};
}

bool ShuffleAxes(Point3& v, int mode) {
  const Point3 in = v;
  switch (mode) {
    case 0: return true;
    case 1: v = {-in.z, -in.x, in.y}; return true;
    case 2: v = {-in.z, in.x, in.y}; return true;
    default: return false;
  }
}

}  // namespace ondrel
