/*
 * Builds one line of name=value pairs from a record by acting as the visitor of its Visit method.
 * The methods append to out and report success, and they ignore the limits they are given, because
 * nothing is checked here. They share m_first, which tells whether the next field needs a comma
 * before it; nested records set it on opening and clear it on closing.
 */
#pragma once
// Internal to realtime/protocol: the field visitor that describes a record in one log line.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "realtime/protocol/Value.h"

namespace realtime::wire {

class Describer {
public:
    std::string out;

    bool Bool(const char* name, bool& v) { return Put(name, v ? "true" : "false"); }
    bool UInt8(const char* name, uint8_t& v, uint8_t = 255) { return Put(name, fmt::format("{}", v)); }
    bool Int(const char* name, int32_t& v, int32_t, int32_t) { return Put(name, fmt::format("{}", v)); }
    bool UInt(const char* name, uint32_t& v, uint32_t, uint32_t) { return Put(name, fmt::format("{}", v)); }
    bool Double(const char* name, double& v) { return Put(name, fmt::format("{}", v)); }
    template <class E>
    bool Enum(const char* name, E& v) {
        return Put(name, ToString(v));
    }
    bool Text(const char* name, std::string& v, size_t, size_t = 0) { return Put(name, Value(v).ToString()); }
    // Shows only whether the secret is empty; neither its content nor its length gets into the
    // log.
    bool Secret(const char* name, std::string& v, size_t) { return Put(name, v.empty() ? "\"\"" : "***"); }
    bool TextList(const char* name, std::vector<std::string>& v, size_t, size_t, size_t = 0) {
        return Put(name, Value(v).ToString());
    }
    bool IntList(const char* name, std::vector<int32_t>& v, size_t, int32_t, int32_t) {
        return Put(name, Value(v).ToString());
    }
    bool Table(const char* name, Hashtable& v) { return Put(name, Clip(v.ToString())); }
    bool Any(const char* name, Value& v, size_t = 0) { return Put(name, Clip(v.ToString())); }
    // An empty span means the content was built into v; otherwise v is nil and just the byte count
    // is shown.
    bool AnyOrEncoded(const char* name, Value& v, std::span<const uint8_t>& encoded) {
        return encoded.empty() ? Any(name, v) : Put(name, fmt::format("({} encoded bytes)", encoded.size()));
    }
    template <class T>
    bool Object(const char* name, T& v) {
        Open(name);
        v.Visit(*this);
        return Close();
    }
    template <class T>
    bool List(const char* name, std::vector<T>& v, size_t) {
        Separator();
        out += fmt::format("{}=[", name);
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            // Each item starts afresh, so its first field gets no comma. Two items with a field x
            // give name=[{x=1}, {x=2}].
            m_first = true;
            out += "{";
            v[i].Visit(*this);
            out += "}";
        }
        out += "]";
        // Needed after the items, and for an empty list too, so that the next field is set off by
        // a comma.
        m_first = false;
        return true;
    }
    template <class T, class F>
    bool Optional(const char* name, std::optional<T>& v, F&& inner) {
        if (!v) return Put(name, "none");
        // inner has to write the name itself, as only the empty case prints it here.
        return inner(*this, *v);
    }

private:
    // The limit counts bytes and excludes the dots: a text of 250 bytes comes out as 203.
    static std::string Clip(std::string text) {
        constexpr size_t Max = 200;
        if (text.size() > Max) {
            text.resize(Max);
            text += "...";
        }
        return text;
    }
    void Separator() {
        if (!m_first) out += ", ";
        m_first = false;
    }
    bool Put(const char* name, const std::string& value) {
        Separator();
        out += name;
        out += '=';
        out += value;
        return true;
    }
    void Open(const char* name) {
        Separator();
        out += name;
        out += "={";
        // The first field inside the braces must not start with a comma; Close clears the flag for
        // the field that follows the record.
        m_first = true;
    }
    bool Close() {
        out += "}";
        m_first = false;
        return true;
    }
    bool m_first = true;
};

}  // namespace realtime::wire
