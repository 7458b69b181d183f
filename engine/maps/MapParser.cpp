/*
 * Turns a map's JSON document into a MapData and refuses the whole map at the first problem found.
 * Loading checks the map name, fetches the document, rejects one nested too deeply, and then runs
 * a Parser over the top-level fields, the geometry, the markers kind by kind, and last the names
 * of pick-ups. The parser's methods share one error string and return false on failure, which
 * travels up to ParseMap and becomes the Failure. The table of marker kinds and the text functions
 * near the end tie enum values to the words used in the file.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "engine/maps/MapData.h"
#include "engine/resources/AssetParser.h"
#include "engine/resources/Resources.h"

namespace engine {

namespace {

using nlohmann::json;

// Drives both the check for unknown top-level keys and the reading of markers, so a kind left out
// here would have its key refused as unknown. Its order is also the order of kinds in
// MapData::markers, whatever the order in the file.
constexpr std::array<MapMarkerKind, 11> MarkerKinds = {
        MapMarkerKind::Spawn,        MapMarkerKind::Cover,    MapMarkerKind::Flag,           MapMarkerKind::Kit,
        MapMarkerKind::WeaponPickup, MapMarkerKind::Ladder,   MapMarkerKind::JumpPad,        MapMarkerKind::DamageArea,
        MapMarkerKind::DeathZone,    MapMarkerKind::DropZone, MapMarkerKind::OverviewCamera,
};

// Compares against ToString's own words, so reading and writing share one spelling. The match is
// case-sensitive ("team1" fails), and `out` keeps its value on failure.
bool ParseTeam(std::string_view text, MapTeam& out) {
    for (MapTeam team : {MapTeam::All, MapTeam::Team1, MapTeam::Team2, MapTeam::None})
        if (text == ToString(team)) {
            out = team;
            return true;
        }
    return false;
}

// Holds the state of one parse. `error` is never cleared, so a Parser serves a single document.
// Outputs may be half filled when a method returns false; ParseMap then drops them.
struct Parser {
    std::string file;  // "maps/Arena.json"
    std::string error;

    // Keeps the first problem and ignores later ones. Returning false lets a check report and
    // leave in a single `return Fail(...)`. A full message reads "maps/Arena.json:
    // geometry[2].scale: every side must be above 0".
    bool Fail(const std::string& path, const std::string& problem) {
        if (error.empty()) error = file + ": " + path + ": " + problem;
        return false;
    }

    // Refuses keys outside `allowed`, so a misspelt key never passes silently.
    bool OnlyKnownKeys(const json& object, const std::string& path, std::initializer_list<std::string_view> allowed) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (std::string_view key : allowed) known = known || it.key() == key;
            if (!known) return Fail(Join(path, it.key()), "unknown field");
        }
        return true;
    }

    // An empty path stands for the top level of the document, so "killHeight" gets no leading dot,
    // while "geometry[2]" and "size" give "geometry[2].size".
    static std::string Join(const std::string& path, std::string_view key) {
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }

    // Takes integers and fractions alike, but not a number in quotes. A value such as 1e39 is
    // finite as a double yet above the largest float (about 3.4e38), so it is refused. `out` is
    // written last and keeps its value on failure.
    bool Number(const json& j, const std::string& path, float& out) {
        if (!j.is_number()) return Fail(path, "expected a number, got " + std::string(j.type_name()));
        const double v = j.get<double>();
        // Checked before the conversion: a double outside the float range has no float value.
        if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
            return Fail(path, "expected a finite number");
        out = static_cast<float>(v);
        return true;
    }

    // The && stops at the first bad component, so the error names it, as in "position[1]".
    // Components before it have been written to `out` by then.
    bool Vec3(const json& j, const std::string& path, Vector3& out) {
        if (!j.is_array() || j.size() != 3) return Fail(path, "expected an array of 3 numbers");
        return Number(j[0], path + "[0]", out.x) && Number(j[1], path + "[1]", out.y) &&
               Number(j[2], path + "[2]", out.z);
    }

    bool PositiveVec3(const json& j, const std::string& path, Vector3& out) {
        if (!Vec3(j, path, out)) return false;
        // Tested on the converted floats, so a side such as 1e-60, which is above 0 in the file
        // but becomes 0 as a float, is refused too.
        if (!(out.x > 0 && out.y > 0 && out.z > 0)) return Fail(path, "every side must be above 0");
        return true;
    }

    bool InWorld(float v) { return std::fabs(v) <= MaxMapCoordinate; }

    // Positions, vertices and lengths: every component within the world's reach.
    bool WorldVec3(const json& j, const std::string& path, Vector3& out) {
        if (!Vec3(j, path, out)) return false;
        if (!InWorld(out.x) || !InWorld(out.y) || !InWorld(out.z)) return Fail(path, OutsideWorld());
        return true;
    }

    // Reads the array twice, the second time for the range. A side that is both negative and out
    // of range is reported for its sign, because that check runs first.
    bool PositiveWorldVec3(const json& j, const std::string& path, Vector3& out) {
        return PositiveVec3(j, path, out) && WorldVec3(j, path, out);
    }

    bool WorldNumber(const json& j, const std::string& path, float& out) {
        if (!Number(j, path, out)) return false;
        if (!InWorld(out)) return Fail(path, OutsideWorld());
        return true;
    }

    static std::string OutsideWorld() {
        return fmt::format("outside the world: each value must be within -{0} and {0}", MaxMapCoordinate);
    }

    // The farthest point of a scaled (and perhaps rotated) piece from the origin must be in the world too, so
    // that bounds built from it stay finite and within integer ranges.
    bool ReachInWorld(const MapGeometry& g, const std::string& path) {
        // Length of a point after scaling each axis. The products are formed in double, which
        // keeps them clear of float overflow.
        auto scaledLength = [&](const Vector3& v) {
            return std::hypot(double(v.x) * g.scale.x, double(v.y) * g.scale.y, double(v.z) * g.scale.z);
        };
        // Bounds the piece by a sphere around its position, which holds for whatever rotation it
        // has. A 2 x 3 x 6 box at scale 1 has a diagonal of 7 and so a radius of 3.5.
        double radius = 0;
        if (g.shape == MapGeometry::Shape::Box) {
            radius = 0.5 * scaledLength(g.size);
        } else {
            // Vertices need not be centred on the piece's position, so the radius is the distance
            // to the farthest one, not half of an extent.
            for (const Vector3& v : g.vertices) radius = std::max(radius, scaledLength(v));
        }
        // The largest coordinate plus the radius is a bound for all three axes. The box of radius
        // 3.5 placed at (10, 0, -20) gives 20 + 3.5 = 23.5.
        const double farthest = std::max({std::fabs(g.position.x), std::fabs(g.position.y), std::fabs(g.position.z)});
        const double reach = farthest + radius;
        if (reach > MaxMapCoordinate) {
            const bool scaled = g.scale.x > 1 || g.scale.y > 1 || g.scale.z > 1;
            // Picks the field to blame: the position when it contributes at least as much as the
            // radius, otherwise a scale that enlarges, otherwise the shape's own dimensions. A
            // farthest coordinate of 40 with radius 90 and scale (1, 2, 1) blames "scale".
            const char* field = farthest >= radius                   ? "position"
                                : scaled                             ? "scale"
                                : g.shape == MapGeometry::Shape::Box ? "size"
                                                                     : "vertices";
            return Fail(Join(path, field),
                        fmt::format("the piece reaches {:.0f} m from the origin, past the world's {} m", reach,
                                    MaxMapCoordinate));
        }
        return true;
    }

    bool Text(const json& j, const std::string& path, std::string& out) {
        if (!j.is_string()) return Fail(path, "expected a text, got " + std::string(j.type_name()));
        out = j.get<std::string>();
        return true;
    }

    // Unlike Text, refuses "". That leaves an empty name free to mean "not given" where Document
    // fills in default names.
    bool Name(const json& j, const std::string& path, std::string& out) {
        if (!Text(j, path, out)) return false;
        if (out.empty()) return Fail(path, "must not be empty");
        return true;
    }

    bool Bool(const json& j, const std::string& path, bool& out) {
        if (!j.is_boolean()) return Fail(path, "expected true or false, got " + std::string(j.type_name()));
        out = j.get<bool>();
        return true;
    }

    // Accepts what TryParseHtmlString accepts: a listed colour name in any case, or '#' followed
    // by 3, 4, 6 or 8 hex digits.
    bool ColorField(const json& j, const std::string& path, Color& out) {
        std::string text;
        if (!Text(j, path, text)) return false;
        if (!TryParseHtmlString(text, out))
            return Fail(path, "\"" + text + "\" is not a colour (#RRGGBB[AA] or a name)");
        return true;
    }

    bool TeamField(const json& j, const std::string& path, MapTeam& out) {
        std::string text;
        if (!Text(j, path, text)) return false;
        if (!ParseTeam(text, out)) return Fail(path, "\"" + text + "\" is not a side (Team1, Team2, All or None)");
        return true;
    }

    // Optional fields: absent keeps the default.
    template <class T, class F>
    bool Opt(const json& object, const char* key, const std::string& path, T& out, F parse) {
        // A key present with the value null does not count as absent: it goes on to the parse
        // method, which refuses its type.
        auto it = object.find(key);
        if (it == object.end()) return true;
        // The parse method arrives as a member pointer, so one template serves all field types,
        // and the key is added to the error path here.
        return (this->*parse)(*it, Join(path, key), out);
    }

    // Works in stages: keys, type, shared fields, the fields of the shape, and last the reach,
    // which needs position, scale and size or vertices to be final.
    bool Geometry(const json& j, const std::string& path, MapGeometry& g) {
        if (!j.is_object()) return Fail(path, "expected an object, got " + std::string(j.type_name()));
        if (!OnlyKnownKeys(j, path,
                           {"type", "name", "position", "rotation", "size", "scale", "vertices", "triangles", "layer",
                            "tag", "color", "material", "walkable", "collider", "visible", "comment"}))
            return false;
        std::string type = "box";
        if (!Opt(j, "type", path, type, &Parser::Text)) return false;
        if (type == "box") {
            g.shape = MapGeometry::Shape::Box;
        } else if (type == "mesh") {
            g.shape = MapGeometry::Shape::Mesh;
        } else {
            return Fail(path + ".type", "\"" + type + "\" is not a geometry type (box or mesh)");
        }
        // Checked before j["position"] below, because operator[] on a const json object must not
        // be given a missing key.
        if (!j.contains("position")) return Fail(path + ".position", "missing");
        // The chain stops at the first failure. Rotation goes through plain Vec3 since the world's
        // limit is for positions and lengths, and material is read with Text, so it may be empty
        // while name, layer and tag may not.
        if (!Opt(j, "name", path, g.name, &Parser::Name) || !WorldVec3(j["position"], path + ".position", g.position) ||
            !Opt(j, "rotation", path, g.rotation, &Parser::Vec3) ||
            !Opt(j, "scale", path, g.scale, &Parser::PositiveWorldVec3) ||
            !Opt(j, "layer", path, g.layer, &Parser::Name) || !Opt(j, "tag", path, g.tag, &Parser::Name) ||
            !Opt(j, "color", path, g.color, &Parser::ColorField) ||
            !Opt(j, "material", path, g.material, &Parser::Text) ||
            !Opt(j, "walkable", path, g.walkable, &Parser::Bool) ||
            !Opt(j, "collider", path, g.collider, &Parser::Bool) || !Opt(j, "visible", path, g.visible, &Parser::Bool))
            return false;
        if (g.shape == MapGeometry::Shape::Box) {
            // A field of the other shape is an error instead of being ignored. A box without a
            // size keeps the default of MapGeometry.
            if (j.contains("vertices")) return Fail(path + ".vertices", "only meshes have vertices");
            if (j.contains("triangles")) return Fail(path + ".triangles", "only meshes have triangles");
            return Opt(j, "size", path, g.size, &Parser::PositiveWorldVec3) && ReachInWorld(g, path);
        }
        if (j.contains("size")) return Fail(path + ".size", "only boxes have a size (use scale)");
        auto vertices = j.find("vertices");
        if (vertices == j.end() || !vertices->is_array() || vertices->size() < 3)
            return Fail(path + ".vertices", "a mesh needs an array of at least 3 [x, y, z] vertices");
        // Vertices must be read before triangles, whose indices are compared with
        // g.vertices.size(). The limit applies here to unscaled values; ReachInWorld covers the
        // scaled ones.
        for (size_t i = 0; i < vertices->size(); ++i) {
            Vector3 v;
            if (!WorldVec3((*vertices)[i], path + ".vertices[" + std::to_string(i) + "]", v)) return false;
            g.vertices.push_back(v);
        }
        auto triangles = j.find("triangles");
        // Three consecutive indices make one triangle, so 6 entries give two triangles and 7 are
        // refused.
        if (triangles == j.end() || !triangles->is_array() || triangles->empty() || triangles->size() % 3 != 0)
            return Fail(path + ".triangles", "a mesh needs an array of indices, three per triangle");
        for (size_t i = 0; i < triangles->size(); ++i) {
            const json& t = (*triangles)[i];
            const std::string at = path + ".triangles[" + std::to_string(i) + "]";
            if (!t.is_number_integer()) return Fail(at, "expected an integer index, got " + std::string(t.type_name()));
            // The sign is settled before the unsigned read, where -1 would turn into a huge value.
            // Indices count from 0, so a mesh of 4 vertices accepts 0 to 3.
            const bool negative = t.is_number_unsigned() ? false : t.get<int64_t>() < 0;
            const uint64_t index = negative ? 0 : t.get<uint64_t>();
            if (negative || index >= g.vertices.size())
                return Fail(at,
                            "index " + t.dump() + " is outside the " + std::to_string(g.vertices.size()) + " vertices");
            g.triangles.push_back(static_cast<int>(index));
        }
        return ReachInWorld(g, path);
    }

    // Kind-specific params: the ones the game reads must have the right type; others pass through.
    bool Params(const json& params, const std::string& path, MapMarkerKind kind) {
        // Checks a parameter without storing it; the value stays in the marker's JSON. `strict`
        // shuts out the minimum itself, so "height": 0 fails for a ladder while "amount": 0 passes
        // for a kit.
        auto number = [&](const char* key, bool required, float minimum, bool strict) {
            auto it = params.find(key);
            const std::string at = Join(path, key);
            if (it == params.end()) return required ? Fail(at, "missing") : true;
            float v = 0;
            if (!Number(*it, at, v)) return false;
            if (strict ? !(v > minimum) : !(v >= minimum))
                return Fail(at,
                            std::string("must be ") + (strict ? "above " : "at least ") + fmt::format("{}", minimum));
            return true;
        };
        switch (kind) {
        case MapMarkerKind::Kit: {
            // The kit type is required and case-sensitive, unlike the two numbers below, which may
            // be absent.
            auto type = params.find("type");
            if (type == params.end()) return Fail(path + ".type", "missing (Ammo or Medical)");
            std::string text;
            if (!Text(*type, path + ".type", text)) return false;
            if (text != "Ammo" && text != "Medical")
                return Fail(path + ".type", "\"" + text + "\" is not a kit type (Ammo or Medical)");
            return number("amount", false, 0, false) && number("respawnTime", false, 0, false);
        }
        case MapMarkerKind::WeaponPickup: {
            std::string weapon;
            if (!Opt(params, "weapon", path, weapon, &Parser::Name)) return false;
            // A count written as 3.0 is a float to the JSON library and is refused, just like a
            // negative one. Leaving the field out is fine.
            if (auto it = params.find("bullets");
                it != params.end() && (!it->is_number_integer() || it->get<int64_t>() < 0))
                return Fail(path + ".bullets", "expected a whole number of at least 0");
            return true;
        }
        case MapMarkerKind::Ladder: return number("height", true, 0, true);
        case MapMarkerKind::JumpPad: return number("force", false, 0, true);
        case MapMarkerKind::DamageArea: return number("damagePerSecond", false, 0, false);
        case MapMarkerKind::DeathZone: return number("timeToDeath", false, 0, false);
        // Kinds without a case above have no parameter that is checked here.
        default: return true;
        }
    }

    // Fields absent from the file leave `m` as the caller prepared it, which Document uses to give
    // the overview camera its own default team.
    bool Marker(const json& j, const std::string& path, MapMarkerKind kind, MapMarkerData& m) {
        if (!j.is_object()) return Fail(path, "expected an object, got " + std::string(j.type_name()));
        if (!OnlyKnownKeys(j, path, {"position", "name", "team", "rotation", "size", "radius", "params", "comment"}))
            return false;
        m.kind = kind;
        if (!j.contains("position")) return Fail(path + ".position", "missing");
        if (!WorldVec3(j["position"], path + ".position", m.position) || !Opt(j, "name", path, m.name, &Parser::Name) ||
            !Opt(j, "team", path, m.team, &Parser::TeamField) || !Opt(j, "rotation", path, m.rotation, &Parser::Vec3) ||
            !Opt(j, "size", path, m.size, &Parser::PositiveWorldVec3) ||
            !Opt(j, "radius", path, m.radius, &Parser::WorldNumber))
            return false;
        // WorldNumber limits the magnitude but lets negative values through, so the sign is
        // checked here. A radius of 0 is accepted.
        if (m.radius < 0) return Fail(path + ".radius", "must not be negative");
        // Looks at the final team, whether it was read or is the default, so a flag cannot end up
        // with All or None.
        if (kind == MapMarkerKind::Flag && m.team != MapTeam::Team1 && m.team != MapTeam::Team2)
            return Fail(path + ".team", "a flag belongs to Team1 or Team2");
        if (auto it = j.find("params"); it != j.end()) {
            if (!it->is_object())
                return Fail(path + ".params", "expected an object, got " + std::string(it->type_name()));
            m.params = *it;
        }
        // Runs even when the file has no "params", so that a required parameter is still looked
        // for.
        return Params(m.params, path + ".params", kind);
    }

    bool Document(const json& doc, const std::string& mapName, MapData& out) {
        if (!doc.is_object()) return Fail("(document)", "expected an object, got " + std::string(doc.type_name()));
        // OnlyKnownKeys takes a fixed list, while the marker keys here come from MarkerKinds, so
        // the check is written out.
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            const std::string& key = it.key();
            bool known = key == "geometry" || key == "displayName" || key == "killHeight" || key == "ambient" ||
                         key == "comment";
            for (MapMarkerKind k : MarkerKinds) known = known || key == MapFileKey(k);
            if (!known) return Fail(key, "unknown field");
        }
        out.name = mapName;
        // The map's own name stands in until a "displayName" in the file replaces it.
        out.displayName = mapName;
        if (!Opt(doc, "displayName", "", out.displayName, &Parser::Name) ||
            !Opt(doc, "killHeight", "", out.killHeight, &Parser::WorldNumber) ||
            !Opt(doc, "ambient", "", out.ambient, &Parser::ColorField))
            return false;
        auto geometry = doc.find("geometry");
        if (geometry == doc.end()) return Fail("geometry", "missing (a map needs at least one piece of geometry)");
        if (!geometry->is_array() || geometry->empty())
            return Fail("geometry", "expected an array with at least one piece of geometry");
        for (size_t i = 0; i < geometry->size(); ++i) {
            MapGeometry g;
            if (!Geometry((*geometry)[i], "geometry[" + std::to_string(i) + "]", g)) return false;
            // The number is the place in the array, counted from 0: an unnamed third piece becomes
            // "Geometry2". Inserting a piece before it changes that name.
            if (g.name.empty()) g.name = "Geometry" + std::to_string(i);
            out.geometry.push_back(std::move(g));
        }
        for (MapMarkerKind kind : MarkerKinds) {
            const char* key = MapFileKey(kind);
            auto list = doc.find(key);
            if (list == doc.end()) continue;
            // The overview camera is a single object, not an array, so its error paths carry no
            // index. The team is set before Marker runs, so a "team" in the file still wins.
            if (kind == MapMarkerKind::OverviewCamera) {
                MapMarkerData m;
                m.team = MapTeam::None;
                if (!Marker(*list, key, kind, m)) return false;
                if (m.name.empty()) m.name = "OverviewCamera";
                out.markers.push_back(std::move(m));
                continue;
            }
            if (!list->is_array()) return Fail(key, "expected an array, got " + std::string(list->type_name()));
            for (size_t i = 0; i < list->size(); ++i) {
                MapMarkerData m;
                if (!Marker((*list)[i], std::string(key) + "[" + std::to_string(i) + "]", kind, m)) return false;
                // Built from the singular word of ToString: an unnamed first entry of
                // "weaponPickups" becomes "weaponPickup0".
                if (m.name.empty()) m.name = std::string(ToString(kind)) + std::to_string(i);
                out.markers.push_back(std::move(m));
            }
        }
        // Has to come after the default names are filled in, since a generated "weaponPickup1" can
        // collide with a name written in the file.
        return UniquePickupNames(out);
    }

    // Level-placed pick-ups are told apart by object name across the network: their names must be unique.
    bool UniquePickupNames(const MapData& map) {
        // Geometry and markers of all kinds go in, so a pick-up may not share its name with a wall
        // either. Two walls may share one, as the loop below looks at pick-ups alone.
        std::multiset<std::string> names;
        for (const MapGeometry& g : map.geometry) names.insert(g.name);
        for (const MapMarkerData& m : map.markers) names.insert(m.name);
        // Counts pick-ups alone. Document appends them in file order, so this matches the entry's
        // place in the "weaponPickups" array.
        int index = 0;
        for (const MapMarkerData& m : map.markers) {
            if (m.kind != MapMarkerKind::WeaponPickup) continue;
            // The pick-up's own name is in the set once, so a count above 1 means that another
            // object has it.
            if (names.count(m.name) > 1)
                return Fail("weaponPickups[" + std::to_string(index) + "].name",
                            "\"" + m.name + "\" is used by another object of the map (pick-up names must be unique)");
            ++index;
        }
        return true;
    }
};

}  // namespace

const char* ToString(MapGeometry::Shape shape) { return shape == MapGeometry::Shape::Box ? "Box" : "Mesh"; }

// These words are the stems of default marker names, so changing one renames unnamed markers. The
// switch has no default label, which lets a compiler warn about a kind without a case.
const char* ToString(MapMarkerKind kind) {
    switch (kind) {
    case MapMarkerKind::Spawn: return "spawn";
    case MapMarkerKind::Cover: return "cover";
    case MapMarkerKind::Flag: return "flag";
    case MapMarkerKind::Kit: return "kit";
    case MapMarkerKind::WeaponPickup: return "weaponPickup";
    case MapMarkerKind::Ladder: return "ladder";
    case MapMarkerKind::JumpPad: return "jumpPad";
    case MapMarkerKind::DamageArea: return "damageArea";
    case MapMarkerKind::DeathZone: return "deathZone";
    case MapMarkerKind::DropZone: return "dropZone";
    case MapMarkerKind::OverviewCamera: return "overviewCamera";
    }
    return "unknown";
}

// These keys are part of the map file format: after changing one, maps that use the old key fail
// with "unknown field". They must stay distinct, because Document finds the entries of a kind by
// its key.
const char* MapFileKey(MapMarkerKind kind) {
    switch (kind) {
    case MapMarkerKind::Spawn: return "spawnPoints";
    case MapMarkerKind::Cover: return "coverPoints";
    case MapMarkerKind::Flag: return "flags";
    case MapMarkerKind::Kit: return "kits";
    case MapMarkerKind::WeaponPickup: return "weaponPickups";
    case MapMarkerKind::Ladder: return "ladders";
    case MapMarkerKind::JumpPad: return "jumpPads";
    case MapMarkerKind::DamageArea: return "damageAreas";
    case MapMarkerKind::DeathZone: return "deathZones";
    case MapMarkerKind::DropZone: return "dropZones";
    case MapMarkerKind::OverviewCamera: return "overviewCamera";
    }
    return "unknown";
}

// The span views a constant with static storage, so callers may keep it.
std::span<const MapMarkerKind> AllMapMarkerKinds() { return MarkerKinds; }

// ParseTeam matches file text against these words, so they are part of the file format too.
const char* ToString(MapTeam team) {
    switch (team) {
    case MapTeam::All: return "All";
    case MapTeam::Team1: return "Team1";
    case MapTeam::Team2: return "Team2";
    case MapTeam::None: return "None";
    }
    return "unknown";
}

// The pointers lead into `markers`, in its order. They dangle once the MapData is destroyed or the
// vector reallocates. No match gives an empty vector.
std::vector<const MapMarkerData*> MapData::MarkersOfKind(MapMarkerKind kind) const {
    std::vector<const MapMarkerData*> out;
    for (const MapMarkerData& m : markers)
        if (m.kind == kind) out.push_back(&m);
    return out;
}

// The team must be equal: asking for Team1 does not bring the markers of All.
std::vector<const MapMarkerData*> MapData::MarkersOfKind(MapMarkerKind kind, MapTeam team) const {
    std::vector<const MapMarkerData*> out;
    for (const MapMarkerData& m : markers)
        if (m.kind == kind && m.team == team) out.push_back(&m);
    return out;
}

// Neither '/' nor '.' gets through, so a name cannot add a folder or step out of "maps/" when it
// is joined into the resource path.
bool IsValidMapName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        const bool ok =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Does not check mapName itself; it goes into the error prefix and the result's name. `data` is
// returned only once Document has accepted everything.
Result<MapData> ParseMap(const nlohmann::json& document, const std::string& mapName) {
    Parser parser{"maps/" + mapName + ".json", {}};
    // The parameters of markers are copied as they are; copying recurses once per level.
    if (auto tooDeep = FindTooDeepJson(document)) return Failure(parser.file + ": " + TooDeepJsonError(*tooDeep));
    MapData data;
    if (!parser.Document(document, mapName, data)) return Failure(parser.error);
    return data;
}

Result<MapData> LoadMapData(World& world, const std::string& mapName) {
    // Comes first because the name is joined into a path below.
    if (!IsValidMapName(mapName))
        return Failure("map name \"" + mapName + "\" is not valid (letters, digits, '_' and '-', at most 64)");
    World::Scope scope(world);
    auto document = world.System<ResourcesSystem>().LoadJson("maps/" + mapName);
    if (!document) return Failure(document.error());
    return ParseMap(document.value(), mapName);
}

Result<MapData> LoadMapData(const std::string& mapName) { return LoadMapData(World::current(), mapName); }

}  // namespace engine
