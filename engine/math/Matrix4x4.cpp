/*
 * Composes transform and projection matrices and takes them apart again. All of it works on the
 * column-major array m: elements 0-2, 4-6 and 8-10 are the basis columns and 12-14 the
 * translation. TRS writes those columns, LookAt goes through TRS, and rotation and lossyScale read
 * the columns back. The projection builders use (row, column) access instead, which reaches the
 * same storage.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>
#include <ostream>

#include "engine/math/MathFormat.h"

namespace engine {

// Expands the rotation matrix of q and multiplies each basis column by one scale component, which
// gives T * R * S without any matrix product. q must have unit length, as nothing here normalises
// it. A 90 degree turn about y has y = w = 0.7071, so m[0] is 0, m[2] is -s.x and m[8] is s.z:
// local +z ends up along +x.
Matrix4x4 Matrix4x4::TRS(Vector3 p, Quaternion q, Vector3 s) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // Starts as all zeros, so the bottom-row elements 3, 7 and 11 need no assignment and the
    // result stays affine.
    Matrix4x4 r;
    r.m[0] = (1.0f - 2.0f * (yy + zz)) * s.x;
    r.m[1] = 2.0f * (xy + wz) * s.x;
    r.m[2] = 2.0f * (xz - wy) * s.x;
    r.m[4] = 2.0f * (xy - wz) * s.y;
    r.m[5] = (1.0f - 2.0f * (xx + zz)) * s.y;
    r.m[6] = 2.0f * (yz + wx) * s.y;
    r.m[8] = 2.0f * (xz + wy) * s.z;
    r.m[9] = 2.0f * (yz - wx) * s.z;
    r.m[10] = (1.0f - 2.0f * (xx + yy)) * s.z;
    r.m[12] = p.x;
    r.m[13] = p.y;
    r.m[14] = p.z;
    r.m[15] = 1.0f;
    return r;
}

// The planes must differ, and aspect and the field of view must be non-zero, or the divisions
// break down. With near 1 and far 3 the z row is 2 * z - 3: z = 1 gives -1 with w = 1, and z = 3
// gives 3 with w = 3, so depth runs from -1 to 1 after the divide.
Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float nearPlane, float farPlane) {
    const float f = 1.0f / std::tan(fovDegrees * Mathf::Deg2Rad * 0.5f);
    const float depth = farPlane - nearPlane;
    Matrix4x4 r;
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    r(2, 2) = (farPlane + nearPlane) / depth;
    r(2, 3) = -2.0f * farPlane * nearPlane / depth;
    // Copies view-space z into w. Element (3, 3) must stay 0, which is why this matrix starts from
    // zeros and not from identity.
    r(3, 2) = 1.0f;
    return r;
}

// Maps each range linearly onto [-1, 1] and leaves w at 1. For left 0 and right 4 the x scale is
// 0.5 and the offset -1, so 0 maps to -1 and 4 to 1. A range of zero width divides by zero.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
    Matrix4x4 r = identity();
    r(0, 0) = 2.0f / (right - left);
    r(1, 1) = 2.0f / (top - bottom);
    r(2, 2) = 2.0f / (farPlane - nearPlane);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return r;
}

// When from equals to, LookRotation returns identity and the result is a pure translation.
Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up) {
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one());
}

// Adjugate method: r first receives the transposed cofactors, then everything is divided by the
// determinant. It makes no assumption about the bottom row, so projections can be inverted too.
Matrix4x4 Matrix4x4::inverse() const {
    const float* a = m;
    Matrix4x4 r;
    float* inv = r.m;
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    // The first column of a times the first row of the adjugate is the determinant, so the
    // cofactors already computed are reused.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Only an exact zero, an infinity or a NaN is rejected; a nearly singular matrix still gets an
    // inverse, with very large elements.
    if (det == 0.0f || !std::isfinite(det)) return zero();
    const float invDet = 1.0f / det;
    for (float& v : r.m) v *= invDet;
    return r;
}

// Expands along the first column with the same four cofactors that inverse() stores in elements 0,
// 4, 8 and 12.
float Matrix4x4::determinant() const {
    const float* a = m;
    const float c0 = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
                     a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    const float c1 = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
                     a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    const float c2 = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
                     a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    const float c3 = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
                     a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    return a[0] * c0 + a[1] * c1 + a[2] * c2 + a[3] * c3;
}

// The comparison is exact, so a product that is identity only up to rounding gives false.
bool Matrix4x4::isIdentity() const { return *this == identity(); }

// Uses only the y and z columns; LookRotation rebuilds the x axis from them, so a negative x scale
// does not affect the result.
Quaternion Matrix4x4::rotation() const {
    const Vector3 f = Vector3{m[8], m[9], m[10]}.normalized();
    const Vector3 u = Vector3{m[4], m[5], m[6]}.normalized();
    if (f.sqrMagnitude() == 0.0f || u.sqrMagnitude() == 0.0f) return Quaternion::identity();
    return Quaternion::LookRotation(f, u);
}

// Lengths carry no sign: a scale of (-2, 1, 1) reads back as (2, 1, 1).
Vector3 Matrix4x4::lossyScale() const {
    return {Vector3{m[0], m[1], m[2]}.magnitude(), Vector3{m[4], m[5], m[6]}.magnitude(),
            Vector3{m[8], m[9], m[10]}.magnitude()};
}

std::string Matrix4x4::ToString() const {
    std::string out;
    for (int row = 0; row < 4; ++row) {
        // Elements of one row lie four apart in the column-major array.
        const float v[4] = {m[row], m[4 + row], m[8 + row], m[12 + row]};
        out += detail::FormatTuple(v, 4, 5);
        if (row < 3) out += '\n';
    }
    return out;
}

std::ostream& operator<<(std::ostream& os, const Matrix4x4& mat) { return os << mat.ToString(); }

}  // namespace engine
