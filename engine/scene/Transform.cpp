/*
 * Holds an object's place in the parent-child tree and derives its world pose from local position,
 * rotation and scale. World values are not stored: reads climb the m_parent chain, and world
 * setters convert into the parent's space and then go through the local setters. Each local change
 * takes a new number from the world, which version() combines along the chain. SetParent maintains
 * the links: a transform with a parent is in that parent's child list, one without is a scene
 * root.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
Vector3 Mul(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
// A zero divisor gives 0 instead of infinity or NaN, so inverse transforms stay finite on an axis
// scaled to zero: (6, 4, 2) by (2, 0, 1) gives (3, 0, 2).
Vector3 Div(const Vector3& a, const Vector3& b) {
    auto safe = [](float n, float d) { return d == 0.0f ? 0.0f : n / d; };
    return {safe(a.x, b.x), safe(a.y, b.y), safe(a.z, b.z)};
}
}  // namespace

void Transform::setLocalPosition(const Vector3& value) {
    m_localPosition = value;
    m_localVersion = world().NextTransformVersion();
}
void Transform::setLocalRotation(const Quaternion& value) {
    // The rotation setters and Rotate end here, so normalising keeps rounding errors from building
    // up over repeated products.
    m_localRotation = Quaternion::Normalize(value);
    m_localVersion = world().NextTransformVersion();
}
void Transform::setLocalScale(const Vector3& value) {
    m_localScale = value;
    m_localVersion = world().NextTransformVersion();
}
Vector3 Transform::localEulerAngles() const { return m_localRotation.eulerAngles(); }
void Transform::setLocalEulerAngles(const Vector3& degrees) { setLocalRotation(Quaternion::Euler(degrees)); }

Vector3 Transform::position() const { return m_parent ? m_parent->TransformPoint(m_localPosition) : m_localPosition; }
void Transform::setPosition(const Vector3& value) {
    setLocalPosition(m_parent ? m_parent->InverseTransformPoint(value) : value);
}
Quaternion Transform::rotation() const { return m_parent ? m_parent->rotation() * m_localRotation : m_localRotation; }
void Transform::setRotation(const Quaternion& value) {
    // World rotation is parent * local, so the local part is the parent's inverse times the wanted
    // value. The order of the factors matters.
    setLocalRotation(m_parent ? Quaternion::Inverse(m_parent->rotation()) * value : value);
}
Vector3 Transform::eulerAngles() const { return rotation().eulerAngles(); }
void Transform::setEulerAngles(const Vector3& degrees) { setRotation(Quaternion::Euler(degrees)); }
void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    setPosition(position);
    setRotation(rotation);
}
// Multiplies scales axis by axis and ignores rotations, so it is an approximation when a rotated
// child sits under a non-uniformly scaled parent.
Vector3 Transform::lossyScale() const { return m_parent ? Mul(m_parent->lossyScale(), m_localScale) : m_localScale; }

Vector3 Transform::forward() const { return rotation() * Vector3::forward(); }
Vector3 Transform::right() const { return rotation() * Vector3::right(); }
Vector3 Transform::up() const { return rotation() * Vector3::up(); }
void Transform::setForward(const Vector3& direction) { setRotation(Quaternion::LookRotation(direction)); }

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(m_localPosition, m_localRotation, m_localScale);
    // The parent's matrix stands on the left, so a point goes through the local transform first.
    return m_parent ? m_parent->localToWorldMatrix() * local : local;
}
Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

Vector3 Transform::TransformPoint(const Vector3& point) const {
    // Scale, then rotation, then offset, and on to the parent. With local position x = 1, scale 2
    // and no rotation, point x = 3 becomes 7.
    Vector3 inParent = m_localPosition + m_localRotation * Mul(m_localScale, point);
    return m_parent ? m_parent->TransformPoint(inParent) : inParent;
}
Vector3 Transform::InverseTransformPoint(const Vector3& point) const {
    // Undoes TransformPoint in reverse: the ancestors first, then offset, rotation and scale. In
    // the same example, x = 7 gives (7 - 1) / 2 = 3.
    Vector3 inParent = m_parent ? m_parent->InverseTransformPoint(point) : point;
    return Div(Quaternion::Inverse(m_localRotation) * (inParent - m_localPosition), m_localScale);
}
Vector3 Transform::TransformDirection(const Vector3& direction) const { return rotation() * direction; }
Vector3 Transform::InverseTransformDirection(const Vector3& direction) const {
    return Quaternion::Inverse(rotation()) * direction;
}
Vector3 Transform::TransformVector(const Vector3& vector) const {
    // Like TransformPoint without the offsets: scale and rotation apply, position does not.
    // TransformDirection leaves out scale as well and so keeps the length.
    Vector3 inParent = m_localRotation * Mul(m_localScale, vector);
    return m_parent ? m_parent->TransformVector(inParent) : inParent;
}
Vector3 Transform::InverseTransformVector(const Vector3& vector) const {
    Vector3 inParent = m_parent ? m_parent->InverseTransformVector(vector) : vector;
    return Div(Quaternion::Inverse(m_localRotation) * inParent, m_localScale);
}

void Transform::Translate(const Vector3& translation, Space relativeTo) {
    // Self turns the translation by the rotation but does not scale it, so a step of 1 covers one
    // world unit on a scaled object too.
    setPosition(position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}
void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
    // Multiplying the delta on the right turns about the object's own axes, on the left about the
    // world's axes.
    const Quaternion delta = Quaternion::Euler(eulerDegrees);
    if (relativeTo == Space::Self)
        setLocalRotation(m_localRotation * delta);
    else
        setRotation(delta * rotation());
}
void Transform::Rotate(const Vector3& axis, float angleDegrees, Space relativeTo) {
    if (relativeTo == Space::Self)
        setLocalRotation(m_localRotation * Quaternion::AngleAxis(angleDegrees, axis));
    else
        setRotation(Quaternion::AngleAxis(angleDegrees, axis) * rotation());
}
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angleDegrees) {
    const Quaternion delta = Quaternion::AngleAxis(angleDegrees, axis);
    // Turns the offset from the pivot and adds it back. Half a turn about y around x = 1 takes an
    // object from x = 3 to x = -1, since the offset 2 becomes -2.
    setPosition(point + delta * (position() - point));
    setRotation(delta * rotation());
}
void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    const Vector3 direction = worldPosition - position();
    // Within a millionth of a unit there is no usable direction, so the rotation is left as it is.
    if (direction.sqrMagnitude() < 1e-12f) return;
    setRotation(Quaternion::LookRotation(direction, worldUp));
}
void Transform::LookAt(const Transform& target, const Vector3& worldUp) { LookAt(target.position(), worldUp); }

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    // A cycle would make each climb along m_parent endless. IsChildOf also covers deeper
    // descendants, not just direct children.
    if (parent && (parent == this || parent->IsChildOf(*this))) {
        Debug::LogError("Cannot parent '" + gameObject().name() + "' under itself or one of its descendants");
        return;
    }
    if (parent && &parent->world() != &world()) {
        Debug::LogError("Cannot parent '" + gameObject().name() + "' under an object of another world");
        return;
    }
    GameObject& object = gameObject();
    // Scene, active state and world pose depend on the old ancestors, so they are read before any
    // link changes.
    Scene* formerScene = object.scene();
    const bool wasActive = object.activeInHierarchy();
    const Vector3 worldPosition = position();
    const Quaternion worldRotation = rotation();
    const Vector3 worldScale = lossyScale();

    // The object leaves exactly one list, its parent's children or the scene roots, and joins one
    // below.
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    } else {
        world().RemoveRoot(object);
    }
    m_parent = parent;
    if (parent) {
        parent->m_children.push_back(this);
    } else {
        // Back to the root of the scene the old root belonged to.
        object.m_scene = formerScene;
        world().AddRoot(object);
    }
    // Solves for the local values that reproduce the saved world pose: a world scale of 2 under a
    // parent of scale 4 becomes 0.5. Otherwise the local values stay and the object takes on the
    // new parent's space.
    if (worldPositionStays) {
        m_localPosition = m_parent ? m_parent->InverseTransformPoint(worldPosition) : worldPosition;
        m_localRotation = m_parent ? Quaternion::Inverse(m_parent->rotation()) * worldRotation : worldRotation;
        m_localScale = m_parent ? Div(worldScale, m_parent->lossyScale()) : worldScale;
    }
    // The fields above are written directly, so the version is renewed here. This is needed even
    // if they did not change, because the new ancestors alter the world pose.
    m_localVersion = world().NextTransformVersion();
    // Comes last, so hooks see the finished links and pose. Moving between two active parents
    // sends nothing.
    if (object.activeInHierarchy() != wasActive) world().NotifyActiveChanged(object);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return *t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Debug::LogError(fmt::format("Child index {} of '{}' is out of range (0..{})", index, gameObject().name(),
                                    childCount() - 1));
        return nullptr;
    }
    return m_children[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view nameOrPath) const {
    const size_t slash = nameOrPath.find('/');
    // Without a slash the length is npos, which takes the whole string.
    const std::string_view first = nameOrPath.substr(0, slash);
    for (Transform* child : m_children) {
        if (child->gameObject().name() != first) continue;
        if (slash == std::string_view::npos) return child;
        // Siblings may share a name: if the first "a" has no child "b", the search for "a/b" tries
        // the next "a". Inactive children are matched too.
        if (Transform* found = child->Find(nameOrPath.substr(slash + 1))) return found;
    }
    return nullptr;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    // Starts at this transform, so a transform counts as a child of itself.
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &ancestor) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!m_parent) {
        // Roots have no parent list, so their index comes from the scene's root order, or is 0
        // without a scene.
        Scene* scene = gameObject().scene();
        if (!scene) return 0;
        const auto& roots = scene->GetRootGameObjects();
        return static_cast<int>(std::find(roots.begin(), roots.end(), &gameObject()) - roots.begin());
    }
    const auto& siblings = m_parent->m_children;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!m_parent) return;
    auto& siblings = m_parent->m_children;
    // Removed first, so the index refers to the final order: in A, B, C, moving A to 2 gives B, C,
    // A. Larger values are clamped to the end. Roots are not reordered.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    if (m_parent) SetSiblingIndex(static_cast<int>(m_parent->m_children.size()));
}

// SetParent takes the child out of m_children, so the loop reads the last entry afresh each time
// instead of iterating over a list that shrinks.
void Transform::DetachChildren() {
    while (!m_children.empty()) m_children.back()->SetParent(nullptr, true);
}

uint64_t Transform::version() const {
    // Moving an ancestor does not touch its descendants' numbers, so the newest along the chain is
    // taken: own 5 under a parent with 9 gives 9.
    uint64_t newest = m_localVersion;
    for (const Transform* t = m_parent; t; t = t->m_parent) newest = std::max(newest, t->m_localVersion);
    return newest;
}

}  // namespace engine
