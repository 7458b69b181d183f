/*
 * Keeps typed settings in a sorted map and mirrors them to a versioned JSON file. Reads and
 * changes of values first go through EnsureLoaded, so a change can't be made before the file's
 * values are in and then be replaced by them. Changes touch memory only and set m_dirty; Save
 * turns the whole map into text, and WriteAtomically swaps that in through a temporary file. Parse
 * is all or nothing: the first bad entry rejects the file, and Load then moves it aside.
 */
#include "engine/prefs/PrefsStore.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/prefs/PrefsPath.h"
#include "engine/resources/AssetParser.h"

namespace engine {

namespace {

// Parse accepts exactly this number, so raising it alone makes Load treat existing files as
// damaged.
constexpr int FormatVersion = 1;
namespace fs = std::filesystem;
using nlohmann::json;

// JSON has no NaN or infinities; they are written as these texts.
json FloatToJson(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Widening to double is exact, so the cast back in FloatFromJson gives the same float: 0.1f is
    // written as 0.10000000149011612 and reads back as 0.1f.
    return static_cast<double>(value);
}

// A number outside the float range is refused rather than converted (which would be undefined).
std::optional<float> FloatFromJson(const json& value) {
    // Integers count as numbers too, so a hand-written 3 loads as 3.0f.
    if (value.is_number()) {
        const double number = value.get<double>();
        if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) return std::nullopt;
        return static_cast<float>(number);
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text == "nan") return std::nanf("");
        if (text == "inf") return INFINITY;
        if (text == "-inf") return -INFINITY;
    }
    return std::nullopt;
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace

PrefsStore::PrefsStore(World& world) : m_persistent(world.config().persistPrefs) {
    if (m_persistent) {
        m_path = ResolvePrefsPath(world.config());
        if (m_path.empty()) {
            Debug::LogWarning(
                    "Stored settings: neither XDG_CONFIG_HOME nor HOME is set; settings are kept in memory only");
            // From here on the store acts as if persistence had been switched off in the config:
            // Load and the destructor's save are skipped, and Save succeeds without a file.
            m_persistent = false;
        }
    }
}

PrefsStore::~PrefsStore() {
    // m_dirty is still set after a failed Save, so this also gives such changes one last try.
    if (m_persistent && m_dirty) Save();
}

void PrefsStore::EnsureLoaded() {
    if (m_loaded) return;
    // Set before loading and whatever the outcome, so a file that can't be read is tried, and
    // warned about, only once.
    m_loaded = true;
    if (m_persistent) Load();
}

void PrefsStore::Load() {
    std::error_code ec;
    const fs::file_status status = fs::status(m_path, ec);
    // Tested before ec, because a missing file may set ec as well and would then be reported as
    // unreadable.
    if (status.type() == fs::file_type::not_found) return;  // first run: nothing stored yet
    std::ifstream in;
    // Only regular files are opened; opening a named pipe, for example, could block until
    // something writes to it.
    if (!ec && fs::is_regular_file(status)) in.open(m_path, std::ios::binary);
    if (!in.is_open()) {
        Debug::LogWarningFormat("Stored settings: cannot read {}; using defaults", m_path);
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    Result<Values> parsed = Parse(text.str());
    if (parsed) {
        m_values = std::move(parsed).value();
        return;
    }
    // Keep the damaged file for inspection (replacing an older bad copy) and start from defaults.
    const std::string badPath = m_path + ".bad";
    fs::rename(m_path, badPath, ec);
    if (ec)
        Debug::LogWarningFormat("Stored settings file {} is damaged ({}); could not keep it as {} ({}); using defaults",
                                m_path, parsed.error().message, badPath, ec.message());
    else
        Debug::LogWarningFormat("Stored settings file {} is damaged ({}); kept it as {} and using defaults", m_path,
                                parsed.error().message, badPath);
    // Marks the empty defaults as unsaved, so the destructor writes a valid file even if no
    // setting changes afterwards.
    m_dirty = true;
}

// Checks the text from the outside in and returns the map only after each entry has passed, so
// Load never takes over half a file.
Result<PrefsStore::Values> PrefsStore::Parse(std::string_view text) {
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {  // syntax errors, and numbers too large for a double ("1e400")
        return Failure(std::string("not valid JSON: ") + e.what());
    }
    if (auto tooDeep = FindTooDeepJson(root)) return Failure(TooDeepJsonError(*tooDeep));
    if (!root.is_object()) return Failure("the top level is not an object");
    auto version = root.find("version");
    // An integer is required by type, not by value: 1 passes, 1.0 does not.
    if (version == root.end() || !version->is_number_integer())
        return Failure("\"version\" is missing or not an integer");
    if (version->get<long long>() != FormatVersion) return Failure("unsupported \"version\" " + version->dump());
    auto values = root.find("values");
    if (values == root.end() || !values->is_object()) return Failure("\"values\" is missing or not an object");

    Values out;
    for (auto it = values->begin(); it != values->end(); ++it) {
        // Dumping the key as JSON quotes and escapes it, so odd characters stay readable in the
        // message: the key a"b shows as values."a\"b".
        const std::string where = "values." + json(it.key()).dump();
        const json& entry = it.value();
        if (!entry.is_object()) return Failure(where + " is not an object");
        auto type = entry.find("t");
        auto value = entry.find("v");
        if (type == entry.end() || !type->is_string()) return Failure(where + ": \"t\" is missing or not a text");
        if (value == entry.end()) return Failure(where + ": \"v\" is missing");
        const std::string& typeName = type->get_ref<const std::string&>();
        if (typeName == "int") {
            if (!value->is_number_integer()) return Failure(where + ": \"v\" is not an integer");
            // The parser keeps non-negative integers as unsigned. They need their own test,
            // because 18446744073709551615 read as long long would become -1 and seem to fit.
            const bool fits = value->is_number_unsigned()
                                      ? value->get<unsigned long long>() <= INT_MAX
                                      : value->get<long long>() >= INT_MIN && value->get<long long>() <= INT_MAX;
            if (!fits) return Failure(where + ": \"v\" is out of the int range");
            // The parsed object holds each key once, so emplace never meets a key that is already
            // in the map.
            out.emplace(it.key(), static_cast<int>(value->get<long long>()));
        } else if (typeName == "float") {
            std::optional<float> f = FloatFromJson(*value);
            if (!f) return Failure(where + ": \"v\" is not a number in the float range");
            out.emplace(it.key(), *f);
        } else if (typeName == "string") {
            if (!value->is_string()) return Failure(where + ": \"v\" is not a text");
            out.emplace(it.key(), value->get<std::string>());
        } else {
            return Failure(where + ": unknown type " + type->dump());
        }
    }
    return out;
}

std::string PrefsStore::Serialize(const Values& values) {
    // Starts as an object rather than null, so that an empty map is written as "values": {}, which
    // Parse accepts; null would be refused.
    json entries = json::object();
    for (const auto& [key, value] : values) {
        json entry;
        if (const int* i = std::get_if<int>(&value)) {
            // A braced list of pairs that each start with a text becomes a JSON object, here
            // {"t":"int","v":3} for the value 3.
            entry = {{"t", "int"}, {"v", *i}};
        } else if (const float* f = std::get_if<float>(&value)) {
            entry = {{"t", "float"}, {"v", FloatToJson(*f)}};
        } else {
            entry = {{"t", "string"}, {"v", std::get<std::string>(value)}};
        }
        entries[key] = std::move(entry);
    }
    json root = {{"version", FormatVersion}, {"values", std::move(entries)}};
    // Texts that are not valid UTF-8 are written with replacement characters rather than failing the save.
    return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// The order is what makes this atomic: write everything, flush, close, then rename. A failure
// before the rename leaves the old file untouched, and the error paths remove the temporary.
Result<void> PrefsStore::WriteAtomically(const std::string& text) const {
    const fs::path target(m_path);
    std::error_code ec;
    // A bare file name has no parent, so there is no folder to create. A folder that already
    // exists is not an error.
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) return Failure("cannot create folder " + target.parent_path().string() + ": " + ec.message());
    }
    // A temporary of its own per save, so that processes saving the same file never write into each other's.
    std::string temporary = m_path + ".XXXXXX";
    // Replaces the X's in place with a unique ending, so the buffer must be writable. The file
    // sits beside the target because rename can't cross file systems.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Failure("cannot create a temporary file beside " + m_path + ": " + ErrnoText(errno));
    auto fail = [&](const std::string& what) {
        // Saved first, since close and unlink may overwrite errno before the message is built.
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return Failure(what + " " + temporary + ": " + ErrnoText(error));
    };
    // mkostemp creates the file readable by its owner only; 0644 lets others read it too, whatever
    // the umask.
    if (::fchmod(fd, 0644) != 0) return fail("cannot set the permissions of");
    size_t written = 0;
    while (written < text.size()) {
        // A write may take only part of the text: if 60 of 100 bytes go out, the next round starts
        // at byte 60 with 40 left. An interrupted call is simply repeated.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        written += static_cast<size_t>(n);
    }
    // Must come before the rename; otherwise a power loss could leave the new name pointing at
    // contents that never reached the disk.
    if (::fsync(fd) != 0) return fail("cannot flush");
    // Doesn't use fail(), which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Failure("cannot close " + temporary + ": " + ErrnoText(error));
    }
    if (::rename(temporary.c_str(), m_path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Failure("cannot replace " + m_path + ": " + ErrnoText(error));
    }
    // Make the rename itself durable; failing here loses nothing already written.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

bool PrefsStore::Save() {
    // Without this, a Save before any read would replace the stored settings with an empty map.
    EnsureLoaded();
    if (!m_persistent) {
        // In memory-only mode there is nothing left to write, so the values count as saved.
        m_dirty = false;
        return true;
    }
    Result<void> written = WriteAtomically(Serialize(m_values));
    if (!written) {
        Debug::LogErrorFormat("Stored settings: could not save {}: {}", m_path, written.error().message);
        // m_dirty stays set, so a later Save or the destructor tries again.
        return false;
    }
    m_dirty = false;
    return true;
}

// Replaces the type along with the value: after SetFloat on a key that held an int, GetInt gives
// its default. The store becomes dirty even when the new value equals the old one.
void PrefsStore::Set(std::string_view key, Value value) {
    EnsureLoaded();
    // The map's transparent std::less<> allows a lookup by string_view; a std::string is built
    // only when a new key is inserted.
    auto it = m_values.find(key);
    if (it == m_values.end())
        m_values.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
    m_dirty = true;
}

// The pointer leads into the map, so it holds only until that key is erased; overwriting the key
// changes what it points to.
const PrefsStore::Value* PrefsStore::Find(std::string_view key) {
    EnsureLoaded();
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

void PrefsStore::SetInt(std::string_view key, int value) { Set(key, value); }
void PrefsStore::SetFloat(std::string_view key, float value) { Set(key, value); }
// Makes an owned copy, so the caller's text needn't outlive the call.
void PrefsStore::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

int PrefsStore::GetInt(std::string_view key, int defaultValue) {
    const Value* value = Find(key);
    // get_if gives null for another type and nothing is converted: a key stored as the float 3
    // yields the default here.
    const int* i = value ? std::get_if<int>(value) : nullptr;
    return i ? *i : defaultValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) {
    const Value* value = Find(key);
    const float* f = value ? std::get_if<float>(value) : nullptr;
    return f ? *f : defaultValue;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) {
    const Value* value = Find(key);
    const std::string* s = value ? std::get_if<std::string>(value) : nullptr;
    return s ? *s : std::string(defaultValue);
}

bool PrefsStore::HasKey(std::string_view key) { return Find(key) != nullptr; }

void PrefsStore::DeleteKey(std::string_view key) {
    EnsureLoaded();
    auto it = m_values.find(key);
    // Removing a missing key changes nothing, so it must not cause a write when the world ends.
    if (it == m_values.end()) return;
    m_values.erase(it);
    m_dirty = true;
}

void PrefsStore::DeleteAll() {
    EnsureLoaded();
    if (m_values.empty()) return;
    m_values.clear();
    m_dirty = true;
}

// Returns the live map, not a copy, so later changes show through the reference.
const PrefsStore::Values& PrefsStore::values() {
    EnsureLoaded();
    return m_values;
}

}  // namespace engine
