#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class GameObject;
}

namespace game {

/// One configured registration of the pool.
struct PreRegister {
    std::string Name;      // name users ask for
    std::string Template;  // registered engine template to copy
    int Lenght = 1;        // copies in the ring
};

/// One ring of copies of a template.
struct PoolObject {
    std::string Name;
    std::string Template;                                   // kept to rebuild copies destroyed by other code
    std::vector<engine::Ref<engine::GameObject>> PoolList;  // the copies, in creation order
    int CurrentPool = 0;                                    // index of the copy handed out next

    engine::GameObject* GetCurrent() const;
    void ReplaceCurrent(engine::GameObject& obj);
    void SetNext();
};

/// The scene's pool of short-lived objects (bullets, decals, icons): a fixed ring of copies per registered
/// name, handed out in turn. A copy "returns" by deactivating itself; when a ring wraps round, its oldest copy
/// is taken over and re-placed even if it is still active.
class hv_ObjectPooling : public engine::Behaviour {
public:
    std::vector<PreRegister> RegistreOnStart;  // registered when the pool is created
    std::vector<PoolObject> PoolObjectList;    // the rings, in registration order

    /// The scene's pool: the cached one, else the first found in the loaded scenes; null when there is none.
    static hv_ObjectPooling* Instance();

    /// Creates a ring of `count` inactive copies of template `templateName`, children of the pool's object.
    /// A missing or unknown template, or a count below 1, is refused with an error.
    void RegisterObject(const std::string& name, const std::string& templateName, int count);
    /// The next copy of ring `objectName`, placed, rotated and activated; null (with an error) for a name that
    /// was never registered.
    engine::GameObject* Instantiate(std::string_view objectName, const engine::Vector3& position,
                                    const engine::Quaternion& rotation);

protected:
    void Awake() override;

private:
    engine::GameObject* MakeCopy(const std::string& templateName);
};

}  // namespace game
