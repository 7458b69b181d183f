/*
 * Turns asset names into paths under one folder, reads text and JSON from there, and holds a typed
 * cache and a queue of pending requests. Each read builds its path through PathOf, which refuses
 * bad names before the disk is touched, and failures travel back as Results. The loaders here do
 * not consult the cache: looking up, loading and storing are separate steps for the caller.
 * Enqueued requests stay in m_pending until a BeginFrame phase completes them.
 */
#include "engine/resources/ResourcesSystem.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Debug.h"
#include "engine/resources/AssetParser.h"
#include "engine/resources/AssetSearch.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// Extensions a text asset may have, in the order they are looked for.
constexpr std::string_view TextExtensions[] = {".txt", ".json", ".md", ".csv", ".xml"};

// "line 3, column 7" of the 1-based byte position nlohmann reports.
std::string LineAndColumn(std::string_view text, size_t bytePosition) {
    size_t line = 1, column = 1;
    const size_t end = std::min(bytePosition > 0 ? bytePosition - 1 : 0, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The reason part of a parse error's message, without the library's prefix and position.
std::string ParseErrorReason(const char* what) {
    // Keeps what follows the first ": " after "column ". Messages without a position, such as a
    // number out of range, lose only the bracketed prefix, and a message with neither is returned
    // whole.
    std::string_view text(what);
    const size_t column = text.find("column ");
    if (column != std::string_view::npos) {
        const size_t colon = text.find(": ", column);
        if (colon != std::string_view::npos) return std::string(text.substr(colon + 2));
    }
    const size_t bracket = text.find("] ");
    return std::string(bracket == std::string_view::npos ? text : text.substr(bracket + 2));
}

}  // namespace

std::string ResolveAssetsDir(const WorldConfig& config) {
    return config.assetsDir.empty() ? DefaultAssetsDir("assets") : config.assetsDir;
}

ResourcesSystem::ResourcesSystem(World& world) : m_assetsDir(ResolveAssetsDir(world.config())) {}

void ResourcesSystem::OnPhase(FramePhase phase, float) {
    if (phase != FramePhase::BeginFrame || m_pending.empty()) return;
    // Requests made while these complete wait for the next frame.
    std::vector<std::shared_ptr<ResourceRequest>> due;
    // The swap also keeps the loop below valid: a loader that enqueues pushes into m_pending, not
    // into the vector being walked.
    due.swap(m_pending);
    for (const auto& request : due) request->Complete();
}

Result<std::string> ResourcesSystem::PathOf(std::string_view name, std::string_view extension) const {
    if (name.empty()) return Failure("empty asset name");
    // A NUL would end the path early once it is passed on as a C string, cutting off the extension
    // appended after it.
    if (name.find('\0') != std::string_view::npos) return Failure("asset name contains a NUL character");
    if (name.front() == '/' || name.find('\\') != std::string_view::npos)
        return Failure("asset name \"" + std::string(name) + "\" is not a path inside the asset folder");
    // Compares whole segments, so "a/../b" is refused while "a..b" passes. For "maps/arena" the
    // second search finds no slash, min turns that into the size 10, and start becomes 11, which
    // ends the loop.
    size_t start = 0;
    while (start <= name.size()) {
        const size_t slash = std::min(name.find('/', start), name.size());
        if (name.substr(start, slash - start) == "..")
            return Failure("asset name \"" + std::string(name) + "\" leaves the asset folder");
        start = slash + 1;
    }
    return m_assetsDir + "/" + std::string(name) + std::string(extension);
}

Result<std::string> ResourcesSystem::ReadFile(const std::string& path, const std::string& shownName) const {
    std::error_code ec;
    // With the error_code overload a failing lookup does not throw; it is reported like a missing
    // file, and so is a directory.
    if (!fs::is_regular_file(path, ec)) return Failure(shownName + ": no such asset file (" + path + ")");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Failure(shownName + ": cannot open " + path);
    std::ostringstream text;
    // An empty file inserts no characters, which sets only text's failbit, so it yields an empty
    // string and not an error.
    text << in.rdbuf();
    if (in.bad()) return Failure(shownName + ": cannot read " + path);
    return text.str();
}

Result<std::string> ResourcesSystem::LoadText(std::string_view name) const {
    // The first extension that exists decides: if reading that file fails, its error is returned
    // and later extensions are not tried. The list only feeds the final message.
    std::string tried;
    for (std::string_view extension : TextExtensions) {
        Result<std::string> path = PathOf(name, extension);
        if (!path) return Failure(path.error());
        std::error_code ec;
        if (fs::is_regular_file(*path, ec)) return ReadFile(*path, std::string(name) + std::string(extension));
        tried += (tried.empty() ? "" : ", ") + std::string(name) + std::string(extension);
    }
    return Failure("no text asset \"" + std::string(name) + "\" in " + m_assetsDir + " (looked for " + tried + ")");
}

Result<nlohmann::json> ResourcesSystem::LoadJson(std::string_view name) const {
    Result<std::string> path = PathOf(name, ".json");
    if (!path) return Failure(path.error());
    const std::string shownName = std::string(name) + ".json";
    Result<std::string> text = ReadFile(*path, shownName);
    if (!text) return Failure(text.error());
    try {
        nlohmann::json document = nlohmann::json::parse(*text);
        if (auto tooDeep = FindTooDeepJson(document)) return Failure(shownName + ": " + TooDeepJsonError(*tooDeep));
        return document;
    } catch (const nlohmann::json::parse_error& e) {
        // This handler must come before the general one, since parse_error derives from exception
        // and only it carries the byte position.
        return Failure(shownName + ": malformed JSON at " + LineAndColumn(*text, e.byte) + ": " +
                       ParseErrorReason(e.what()));
    } catch (const nlohmann::json::exception& e) {
        // A number too large for a double ("1e400") and the like: refused as the file's fault, never thrown on.
        return Failure(shownName + ": malformed JSON: " + ParseErrorReason(e.what()));
    }
}

bool ResourcesSystem::Exists(std::string_view name) const {
    for (std::string_view extension : TextExtensions) {
        Result<std::string> path = PathOf(name, extension);
        // PathOf judges the name and not the extension, so one refusal holds for the whole list.
        if (!path) return false;
        std::error_code ec;
        if (fs::is_regular_file(*path, ec)) return true;
    }
    return false;
}

std::shared_ptr<const void> ResourcesSystem::FindCached(std::type_index type, std::string_view name) const {
    // The type is part of the key, so one name loaded as two types has two separate entries.
    auto it = m_cache.find({type, std::string(name)});
    return it == m_cache.end() ? nullptr : it->second;
}

void ResourcesSystem::StoreCached(std::type_index type, std::string_view name, std::shared_ptr<const void> asset) {
    // Replaces an earlier entry for the same type and name; holders of the old object keep it
    // alive.
    m_cache[{type, std::string(name)}] = std::move(asset);
}

size_t ResourcesSystem::UnloadUnused() {
    // A count of 1 is the cache's own reference. A completed request that is still held shares its
    // asset and so keeps it cached.
    return std::erase_if(m_cache, [](const auto& entry) { return entry.second.use_count() <= 1; });
}

size_t ResourcesSystem::Unload(std::string_view name) {
    return std::erase_if(m_cache, [&](const auto& entry) { return entry.first.second == name; });
}

void ResourcesSystem::Enqueue(std::shared_ptr<ResourceRequest> request) {
    // Null and finished requests are dropped silently. One queued twice still loads once, because
    // Complete returns early when done.
    if (request && !request->isDone()) m_pending.push_back(std::move(request));
}

}  // namespace engine
