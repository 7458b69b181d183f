// docs/protocol.md's field tables against the field lists of the structs they describe: the room messages
// and their nested records (realtime/protocol) and the scene layer's event payloads (realtime/scene).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "realtime/protocol/Messages.h"
#include "realtime/scene/NetworkTypes.h"
#include "realtime/scene/PayloadSchema.h"
#include "realtime/scene/ScenePayloads.h"

namespace {

// Parses the Markdown of the protocol document into sections and holds each field table against
// what the code declares, so that a change to only one of the two fails. For room messages,
// MessageFieldLister is handed to the message's Visit and notes each field's name, type words and
// flags without touching values. For scene payloads, DescribePayload supplies the list. Both
// comparisons go row by row, so field order counts, and nested records of room messages are
// followed through the links in their type cells.
struct DocRow {
    std::string key;
    std::string type;
};

/// A "#### Name ..." heading of the document: the words after the name and the rows of its field table.
struct DocSection {
    // What follows the name, trimmed: "(5)" for a message numbered 5, "(event 7)" for an event
    // with code 7, empty for a heading with a name only.
    std::string suffix;
    std::vector<DocRow> rows;
};

using Document = std::map<std::string, DocSection>;

// Strips spaces only, no tabs or other blanks; a text of nothing but spaces becomes empty. For "
// str " the first kept index is 2 and the last 4, so 3 characters are copied.
std::string Trim(std::string text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

/// Every "#### " section, by its first word; a table row is "| `key` | type | ... |".
Document ReadSections(const std::string& path) {
    // A file that cannot be opened yields an empty map, and the tests then report every section
    // they look up as missing.
    std::ifstream file(path);
    Document sections;
    // Null while outside a "#### " section. It points into the map, which is sound because
    // std::map never moves its entries when others are inserted.
    DocSection* current = nullptr;
    std::string line;
    while (std::getline(file, line)) {
        // A heading of any level ends the current section, so a table under a later "## " heading
        // is not added to the previous record.
        if (line.rfind("#", 0) == 0) {
            current = nullptr;
            if (line.rfind("#### ", 0) != 0) continue;
            std::istringstream words(line.substr(5));
            std::string name;
            words >> name;
            std::string suffix;
            std::getline(words, suffix);
            // A name that occurs twice shares one entry: the later suffix replaces the earlier one
            // and the rows pile up, which then fails the row count.
            current = &sections[name];
            current->suffix = Trim(suffix);
            continue;
        }
        // Only rows whose first cell starts with a backtick count, which skips the table's header
        // and separator lines.
        if (!current || line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        // Dropping the leading bar makes the key cell 0. "| `v` | int | id |" splits into "`v`",
        // "int" and "id"; nothing follows the last bar, so no empty cell is added.
        std::istringstream row(line.substr(1));
        std::string cell;
        while (std::getline(row, cell, '|')) cells.push_back(Trim(cell));
        if (cells.size() < 2) continue;
        std::string key = cells[0];
        if (key.size() >= 2 && key.front() == '`' && key.back() == '`') key = key.substr(1, key.size() - 2);
        current->rows.push_back({key, cells[1]});
    }
    return sections;
}

Document ReadDocument() { return ReadSections(std::string(HV_SOURCE_DIR) + "/docs/protocol.md"); }

// ---------------------------------------------------------------------------------------------- room messages

/// One field of a room message as its Visit lists it; records carry their own fields.
struct MessageField {
    std::string name;
    std::string kind;  // the document's msgpack type; "record" for a nested record
    // Set for lists of records only; lists of plain values say "array of" in their kind instead.
    bool list = false;
    bool optional = false;
    // Filled for the kind "record" only, in the order the nested Visit lists its fields.
    std::vector<MessageField> record;
};

/// Lists a message's fields in the document's words.
class MessageFieldLister {
public:
    std::vector<MessageField> fields;

    // The methods have the shapes a message's Visit calls. They ignore the value and its limits,
    // and all return true, so a Visit that stops at the first false still lists every field.
    bool Bool(const char* n, bool&) { return Add(n, "bool"); }
    bool UInt8(const char* n, uint8_t&, uint8_t = 255) { return Add(n, "uint"); }
    bool Int(const char* n, int32_t&, int32_t, int32_t) { return Add(n, "int"); }
    bool UInt(const char* n, uint32_t&, uint32_t, uint32_t) { return Add(n, "uint"); }
    bool Double(const char* n, double&) { return Add(n, "float64"); }
    template <class E>
    bool Enum(const char* n, E&) {
        // A marker more than a literal cell text: the document puts its own words in the
        // parentheses, so the comparison checks only the form around them.
        return Add(n, "uint (enum)");
    }
    bool Text(const char* n, std::string&, size_t, size_t = 0) { return Add(n, "str"); }
    bool Secret(const char* n, std::string&, size_t) { return Add(n, "str (secret)"); }
    bool TextList(const char* n, std::vector<std::string>&, size_t, size_t, size_t = 0) {
        return Add(n, "array of str");
    }
    bool IntList(const char* n, std::vector<int32_t>&, size_t, int32_t, int32_t) { return Add(n, "array of int"); }
    bool Table(const char* n, realtime::Hashtable&) { return Add(n, "table (map)"); }
    bool Any(const char* n, realtime::Value&, size_t = 0) { return Add(n, "Value"); }
    bool AnyOrEncoded(const char* n, realtime::Value&, std::span<const uint8_t>&) { return Add(n, "Value"); }
    template <class T>
    bool Object(const char* n, T& v) {
        // A lister of its own keeps the nested fields in the record instead of mixing them into
        // the outer message's list.
        MessageFieldLister inner;
        v.Visit(inner);
        fields.push_back({n, "record", false, false, std::move(inner.fields)});
        return true;
    }
    template <class T>
    bool List(const char* n, std::vector<T>&, size_t) {
        // The vector may well be empty, so a default-made element is visited to learn the fields.
        T sample{};
        Object(n, sample);
        // Object has just appended the entry, so the last one is this list.
        fields.back().list = true;
        return true;
    }
    template <class T, class F>
    bool Optional(const char*, std::optional<T>&, F&& inner) {
        T sample{};
        // The name comes from the inner call, which runs on a sample even though the optional
        // holds nothing. Only the last entry is marked, so the inner call must add exactly one
        // field.
        inner(*this, sample);
        fields.back().optional = true;
        return true;
    }

private:
    bool Add(const char* n, const char* kind) {
        fields.push_back({n, kind, false, false, {}});
        return true;
    }
};

/// The record name a type cell links to ("[RoomOptions](#roomoptions)" gives RoomOptions), or empty.
std::string LinkedRecord(const std::string& cell) {
    // For "array of [RoomOptions](#roomoptions)" the bracket opens at 9 and closes at 21, so the
    // 11 characters from 10 on are returned.
    const size_t open = cell.find('[');
    const size_t close = cell.find("](");
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return cell.substr(open + 1, close - open - 1);
}

// Calls itself for nested records, extending the path in the trace. A failed ASSERT leaves only
// the current call, so the remaining fields of the caller and the other messages are still
// checked.
void ExpectMessageTable(const Document& doc, const std::string& where, const std::string& sectionName,
                        const std::vector<MessageField>& fields) {
    SCOPED_TRACE(where);
    auto found = doc.find(sectionName);
    ASSERT_NE(found, doc.end()) << "no section '#### " << sectionName << "'";
    const std::vector<DocRow>& rows = found->second.rows;
    // The loop indexes both lists with one counter, so their lengths must agree first.
    ASSERT_EQ(rows.size(), fields.size()) << "fields of " << sectionName;
    for (size_t i = 0; i < fields.size(); ++i) {
        const MessageField& field = fields[i];
        const DocRow& row = rows[i];
        EXPECT_EQ(row.key, field.name) << sectionName << " field " << i;
        std::string type = row.type;
        const std::string orNil = " or nil";
        const bool docOptional =
                type.size() > orNil.size() && type.compare(type.size() - orNil.size(), orNil.size(), orNil) == 0;
        // Removes the 7 characters of the ending, so "str or nil" is compared as "str" with the
        // optional flag set. The untouched row.type stays available for failure texts.
        if (docOptional) type.resize(type.size() - orNil.size());
        EXPECT_EQ(docOptional, field.optional) << sectionName << "." << field.name << ": '" << row.type << "'";
        if (field.kind == "record") {
            const std::string record = LinkedRecord(type);
            EXPECT_EQ(type.rfind("array of ", 0) == 0, field.list) << sectionName << "." << field.name;
            ASSERT_FALSE(record.empty()) << sectionName << "." << field.name << ": '" << row.type
                                         << "' links no record";
            ExpectMessageTable(doc, where + " > " + field.name, record, field.record);
        } else if (field.kind == "uint (enum)") {
            EXPECT_TRUE(type.rfind("uint (", 0) == 0 && type.back() == ')')
                    << sectionName << "." << field.name << ": '" << row.type << "'";
        } else {
            EXPECT_EQ(type, field.kind) << sectionName << "." << field.name;
        }
    }
}

template <size_t... I>
void ExpectEveryMessage(const Document& doc, std::index_sequence<I...>) {
    // Takes a default-made message by value, since only its type and field list matter.
    auto one = [&](auto message) {
        const std::string name = realtime::ToString(decltype(message)::Type);
        MessageFieldLister lister;
        message.Visit(lister);
        ExpectMessageTable(doc, name, name, lister.fields);
        auto found = doc.find(name);
        // A missing section was already reported by ExpectMessageTable; the guard only keeps the
        // end iterator from being read.
        if (found != doc.end()) {
            EXPECT_EQ(found->second.suffix, "(" + std::to_string(static_cast<int>(decltype(message)::Type)) + ")")
                    << name << ": the heading gives the message number";
        }
    };
    (one(std::variant_alternative_t<I, realtime::AnyMessage>{}), ...);
}

TEST(ProtocolDoc, EveryRoomMessageTableListsTheMessagesFields) {
    // The indices come from the variant itself, so a message type added to AnyMessage needs a
    // section in the document without any change here.
    ExpectEveryMessage(ReadDocument(), std::make_index_sequence<std::variant_size_v<realtime::AnyMessage>>{});
}

// ---------------------------------------------------------------------------------------------- scene payloads

template <class T>
void ExpectPayloadTable(const Document& doc, const std::string& heading) {
    SCOPED_TRACE(T::Name);
    auto found = doc.find(T::Name);
    ASSERT_NE(found, doc.end()) << "no section '#### " << T::Name << "'";
    EXPECT_EQ(found->second.suffix, heading);
    const std::vector<realtime::PayloadField> fields = realtime::DescribePayload<T>();
    const std::vector<DocRow>& rows = found->second.rows;
    ASSERT_EQ(rows.size(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(rows[i].key, fields[i].name) << "field " << i;
        // Optional fields are written differently from the room messages: an optional Int32 reads
        // "Int32, optional" here and not "... or nil".
        const std::string type =
                std::string(realtime::ToString(fields[i].type)) + (fields[i].optional ? ", optional" : "");
        EXPECT_EQ(rows[i].type, type) << fields[i].name;
    }
}

// std::to_string takes the code as an int, so 7 gives "(event 7)" and not a control character.
std::string EventHeading(uint8_t code) { return "(event " + std::to_string(code) + ")"; }

TEST(ProtocolDoc, EveryScenePayloadTableListsThePayloadsFields) {
    using Codes = realtime::NetworkEventCodes;
    // Unlike the room messages, the payloads are listed by hand, so a new payload is checked only
    // once it has a line here.
    const Document doc = ReadDocument();
    ExpectPayloadTable<realtime::RemoteCallPayload>(doc, EventHeading(Codes::RemoteCall));
    ExpectPayloadTable<realtime::StateStreamPayload>(doc, EventHeading(Codes::StateStream));
    // A record has no event code of its own here, so nothing may follow its name in the heading.
    ExpectPayloadTable<realtime::StreamRecordPayload>(doc, "");
    ExpectPayloadTable<realtime::InstantiationPayload>(doc, EventHeading(Codes::Instantiate));
    ExpectPayloadTable<realtime::DestroyPayload>(doc, EventHeading(Codes::Destroy));
}

}  // namespace
