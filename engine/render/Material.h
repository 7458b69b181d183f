#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"

namespace engine {

/// Surface settings for drawing: a shader name plus named properties. "_Color" (main colour) and
/// "_MainTex" (main texture, by name; the client resolves names to textures) exist on every material.
/// Materials are shared by default (a std::shared_ptr held by many renderers); Renderer::material()
/// makes a per-renderer copy on first use so tints do not leak to other objects.
class Material {
public:
    static constexpr int DefaultRenderQueue = 2000;  // opaque geometry
    static constexpr std::string_view ColorProperty = "_Color";
    static constexpr std::string_view MainTextureProperty = "_MainTex";

    explicit Material(std::string shader = "Standard");
    static std::shared_ptr<Material> Create(std::string name, std::string shader = "Standard");
    /// A copy with its own properties (name gets " (Instance)").
    std::shared_ptr<Material> Clone() const;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& shader() const { return m_shader; }
    void setShader(std::string shader) { m_shader = std::move(shader); }
    /// Draw order bucket; lower draws first. -1 means the default (2000).
    int renderQueue() const { return m_renderQueue < 0 ? DefaultRenderQueue : m_renderQueue; }
    void setRenderQueue(int queue) { m_renderQueue = queue; }

    Color color() const { return GetColor(ColorProperty); }
    void setColor(const Color& color) { SetColor(ColorProperty, color); }
    std::string mainTexture() const { return GetTexture(MainTextureProperty); }
    void setMainTexture(std::string textureName) { SetTexture(MainTextureProperty, std::move(textureName)); }
    Vector2 mainTextureOffset() const { return GetTextureOffset(MainTextureProperty); }
    void setMainTextureOffset(Vector2 offset) { SetTextureOffset(MainTextureProperty, offset); }
    Vector2 mainTextureScale() const { return GetTextureScale(MainTextureProperty); }
    void setMainTextureScale(Vector2 scale) { SetTextureScale(MainTextureProperty, scale); }

    /// True for "_Color", "_MainTex" and every property set on this material.
    bool HasProperty(std::string_view name) const;
    void SetColor(std::string_view name, const Color& color);
    /// White when unset.
    Color GetColor(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }
    int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
    void SetVector(std::string_view name, const Vector4& value);
    Vector4 GetVector(std::string_view name) const;
    /// Texture by name; empty name means none.
    void SetTexture(std::string_view name, std::string textureName);
    std::string GetTexture(std::string_view name) const;
    void SetTextureOffset(std::string_view name, Vector2 offset);
    Vector2 GetTextureOffset(std::string_view name) const;
    void SetTextureScale(std::string_view name, Vector2 scale);
    /// (1, 1) when unset.
    Vector2 GetTextureScale(std::string_view name) const;

    /// Bumped on every change (lets a renderer re-upload only what changed).
    uint64_t version() const { return m_version; }

private:
    struct TextureSlot {
        std::string texture;
        Vector2 offset{0.0f, 0.0f};
        Vector2 scale{1.0f, 1.0f};
    };
    std::string m_name;
    std::string m_shader;
    int m_renderQueue = -1;
    std::map<std::string, Color, std::less<>> m_colors;
    std::map<std::string, float, std::less<>> m_floats;
    std::map<std::string, Vector4, std::less<>> m_vectors;
    std::map<std::string, TextureSlot, std::less<>> m_textures;
    uint64_t m_version = 0;
};

}  // namespace engine
