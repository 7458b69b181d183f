/*
 * Holds a material's named values in four maps, one per kind of value, so the same name can exist
 * as a colour and as a float without clashing. Getters never insert: an unset name yields a
 * default. Property setters insert or overwrite and then raise m_version, even when the new value
 * equals the old one, so a reader can compare versions instead of contents.
 */
#include "engine/render/Material.h"

namespace engine {

Material::Material(std::string shader) : m_shader(std::move(shader)) {}

std::shared_ptr<Material> Material::Create(std::string name, std::string shader) {
    auto material = std::make_shared<Material>(std::move(shader));
    material->m_name = std::move(name);
    return material;
}

std::shared_ptr<Material> Material::Clone() const {
    // The copy constructor duplicates the maps, so later edits to either material do not reach the
    // other.
    auto copy = std::make_shared<Material>(*this);
    copy->m_name = m_name + " (Instance)";
    // The copy counts its own changes from 0, so its version says nothing relative to the source's
    // version.
    copy->m_version = 0;
    return copy;
}

bool Material::HasProperty(std::string_view name) const {
    return name == ColorProperty || name == MainTextureProperty || m_colors.count(name) || m_floats.count(name) ||
           m_vectors.count(name) || m_textures.count(name);
}

void Material::SetColor(std::string_view name, const Color& color) {
    auto it = m_colors.find(name);
    // Looking up first means a std::string key is built only for a new name; the maps' std::less<>
    // lets find take the string_view directly.
    if (it == m_colors.end())
        m_colors.emplace(std::string(name), color);
    else
        it->second = color;
    ++m_version;
}

Color Material::GetColor(std::string_view name) const {
    auto it = m_colors.find(name);
    return it == m_colors.end() ? Color::white() : it->second;
}

void Material::SetFloat(std::string_view name, float value) {
    auto it = m_floats.find(name);
    if (it == m_floats.end())
        m_floats.emplace(std::string(name), value);
    else
        it->second = value;
    ++m_version;
}

float Material::GetFloat(std::string_view name) const {
    auto it = m_floats.find(name);
    return it == m_floats.end() ? 0.0f : it->second;
}

void Material::SetVector(std::string_view name, const Vector4& value) {
    auto it = m_vectors.find(name);
    if (it == m_vectors.end())
        m_vectors.emplace(std::string(name), value);
    else
        it->second = value;
    ++m_version;
}

Vector4 Material::GetVector(std::string_view name) const {
    auto it = m_vectors.find(name);
    return it == m_vectors.end() ? Vector4{} : it->second;
}

void Material::SetTexture(std::string_view name, std::string textureName) {
    auto it = m_textures.find(name);
    // A texture's name, offset and scale share one slot. Setting an offset or scale first creates
    // a slot with an empty texture name, and HasProperty then reports the property as present.
    if (it == m_textures.end()) it = m_textures.emplace(std::string(name), TextureSlot{}).first;
    it->second.texture = std::move(textureName);
    ++m_version;
}

std::string Material::GetTexture(std::string_view name) const {
    auto it = m_textures.find(name);
    return it == m_textures.end() ? std::string() : it->second.texture;
}

void Material::SetTextureOffset(std::string_view name, Vector2 offset) {
    auto it = m_textures.find(name);
    if (it == m_textures.end()) it = m_textures.emplace(std::string(name), TextureSlot{}).first;
    it->second.offset = offset;
    ++m_version;
}

Vector2 Material::GetTextureOffset(std::string_view name) const {
    auto it = m_textures.find(name);
    return it == m_textures.end() ? Vector2{0.0f, 0.0f} : it->second.offset;
}

void Material::SetTextureScale(std::string_view name, Vector2 scale) {
    auto it = m_textures.find(name);
    if (it == m_textures.end()) it = m_textures.emplace(std::string(name), TextureSlot{}).first;
    it->second.scale = scale;
    ++m_version;
}

Vector2 Material::GetTextureScale(std::string_view name) const {
    auto it = m_textures.find(name);
    // A scale of 1 leaves texture coordinates unchanged, where 0 would collapse them.
    return it == m_textures.end() ? Vector2{1.0f, 1.0f} : it->second.scale;
}

}  // namespace engine
