#pragma once
#include <string>

namespace game {

/// The name tag over a player body (part of the in-match interface): found among the body's children with
/// GetComponentInChildren<NameTag>(true).
class NameTag {
public:
    virtual void SetNameTagShown(bool shown) = 0;
    virtual void SetNameTagText(const std::string& nickName) = 0;

protected:
    ~NameTag() = default;
};

}  // namespace game
