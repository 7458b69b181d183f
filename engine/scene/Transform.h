#pragma once
#include <string_view>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

enum class Space { World, Self };

/// Position, rotation and scale of an object, relative to its parent; the object hierarchy.
class Transform final : public Component {
public:
    // Local values (relative to the parent).
    const Vector3& localPosition() const { return m_localPosition; }
    void setLocalPosition(const Vector3& value);
    const Quaternion& localRotation() const { return m_localRotation; }
    void setLocalRotation(const Quaternion& value);
    const Vector3& localScale() const { return m_localScale; }
    void setLocalScale(const Vector3& value);
    Vector3 localEulerAngles() const;
    void setLocalEulerAngles(const Vector3& degrees);

    // World values.
    Vector3 position() const;
    void setPosition(const Vector3& value);
    Quaternion rotation() const;
    void setRotation(const Quaternion& value);
    Vector3 eulerAngles() const;
    void setEulerAngles(const Vector3& degrees);
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);
    /// Product of the scales up the chain (exact without rotated non-uniform scales).
    Vector3 lossyScale() const;

    Vector3 forward() const;
    Vector3 right() const;
    Vector3 up() const;
    /// Turns the object so its forward axis points along `direction`.
    void setForward(const Vector3& direction);

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& point) const;
    Vector3 InverseTransformPoint(const Vector3& point) const;
    /// Rotation only.
    Vector3 TransformDirection(const Vector3& direction) const;
    Vector3 InverseTransformDirection(const Vector3& direction) const;
    /// Rotation and scale.
    Vector3 TransformVector(const Vector3& vector) const;
    Vector3 InverseTransformVector(const Vector3& vector) const;

    void Translate(const Vector3& translation, Space relativeTo = Space::Self);
    void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float angleDegrees, Space relativeTo = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angleDegrees);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up());

    // Hierarchy.
    Transform* parent() const { return m_parent; }
    /// Reparents (null: to the scene root). Refused with an error when `parent` is this or a descendant.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    void setParent(Transform* parent) { SetParent(parent, true); }
    Transform& root();
    int childCount() const { return static_cast<int>(m_children.size()); }
    Transform* GetChild(int index) const;
    /// Direct child by name, or a path "a/b/c" of children.
    Transform* Find(std::string_view nameOrPath) const;
    bool IsChildOf(const Transform& ancestor) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();
    /// Bumped on every change of this transform or one of its ancestors' local values.
    uint64_t version() const;

private:
    friend class GameObject;
    friend class World;
    void Touch() { ++m_localVersion; }

    Vector3 m_localPosition = Vector3::zero();
    Quaternion m_localRotation = Quaternion::identity();
    Vector3 m_localScale = Vector3::one();
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    uint64_t m_localVersion = 0;
};

}  // namespace engine
