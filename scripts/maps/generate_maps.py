#!/usr/bin/env python3
"""Writes assets/maps/Arena.json, Warehouse.json and Outpost.json.

The maps are laid out here in code (boxes, ramps, markers placed by rule) and written one element per line, so
the JSON stays readable and hand-editable. Re-run after changing a layout:

    python3 scripts/maps/generate_maps.py            # writes into assets/maps/
    python3 scripts/maps/generate_maps.py OUT_DIR     # writes elsewhere

Conventions (see docs/maps.md): metres, y up, z forward, Euler degrees. Floors have their top at the height
given; spawn points sit SPAWN_HEIGHT above the floor (where the player's centre goes); the other markers sit on
the floor. A marker's yaw is the direction it faces: 0 looks along +z, 90 along +x.
"""
import json
import math
import os
import sys

SPAWN_HEIGHT = 1.1
COVER_GAP = 0.6  # metres between a cover point and the face it hides behind
CROUCH_COVER = 1.5  # metres: cover lower than this hides a bot only when it crouches

# Surface looks: tag (read by footsteps and impact effects), material name, colour.
CONCRETE = ("Concrete", "concrete", "#8a8a8a")
CONCRETE_DARK = ("Concrete", "concrete", "#6e6e78")
METAL = ("Metal", "metal", "#5a6470")
RACK = ("Metal", "metal", "#3d5a80")
CONTAINER_RED = ("Metal", "metal", "#9b3b2f")
CONTAINER_BLUE = ("Metal", "metal", "#2f5f9b")
WOOD = ("Wood", "wood", "#8b6a3e")
DIRT = ("Dirt", "dirt", "#7a6a4f")
SANDBAG = ("Dirt", "dirt", "#a89468")


def num(v):
    v = round(float(v), 3)
    return int(v) if v == int(v) else v


def vec(*values):
    return [num(v) for v in values]


def yaw_towards(dx, dz):
    return num(math.degrees(math.atan2(dx, dz)) % 360)


class MapBuilder:
    def __init__(self, display_name, kill_height, ambient=None):
        self.doc = {"displayName": display_name, "killHeight": kill_height}
        if ambient:
            self.doc["ambient"] = ambient
        self.geometry = []
        self.lists = {}
        self.overview = None

    # ---- geometry ----
    def box(self, name, centre, size, look, walkable=True, collider=True, visible=True, rotation=None):
        tag, material, colour = look
        piece = {"name": name, "position": vec(*centre), "size": vec(*size)}
        if rotation:
            piece["rotation"] = vec(*rotation)
        piece.update({"tag": tag, "material": material, "color": colour})
        if not walkable:
            piece["walkable"] = False
        if not collider:
            piece["collider"] = False
        if not visible:
            piece["visible"] = False
        self.geometry.append(piece)

    def block(self, name, x0, x1, z0, z1, y0, y1, look, **kw):
        """An axis-aligned solid between the given bounds."""
        self.box(name, ((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2), (x1 - x0, y1 - y0, z1 - z0), look, **kw)

    def floor(self, name, x0, x1, z0, z1, top, look, thickness=1.0):
        self.block(name, x0, x1, z0, z1, top - thickness, top, look)

    def wall_x(self, name, x0, x1, z, y0, height, thickness, look, **kw):
        """A wall running along x, centred on z."""
        self.block(name, x0, x1, z - thickness / 2, z + thickness / 2, y0, y0 + height, look, walkable=False, **kw)

    def wall_z(self, name, z0, z1, x, y0, height, thickness, look, **kw):
        """A wall running along z, centred on x."""
        self.block(name, x - thickness / 2, x + thickness / 2, z0, z1, y0, y0 + height, look, walkable=False, **kw)

    def solid_mesh(self, name, origin, vertices, faces, look, walkable=True):
        """A convex solid: `faces` are vertex index loops; each is fanned into triangles wound so their front
        faces point out of the solid (away from its centre)."""
        cx = sum(v[0] for v in vertices) / len(vertices)
        cy = sum(v[1] for v in vertices) / len(vertices)
        cz = sum(v[2] for v in vertices) / len(vertices)
        triangles = []
        for face in faces:
            for k in range(1, len(face) - 1):
                a, b, c = face[0], face[k], face[k + 1]
                va, vb, vc = vertices[a], vertices[b], vertices[c]
                e1 = [vb[i] - va[i] for i in range(3)]
                e2 = [vc[i] - va[i] for i in range(3)]
                n = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]]
                mid = [(va[i] + vb[i] + vc[i]) / 3 for i in range(3)]
                out = [mid[0] - cx, mid[1] - cy, mid[2] - cz]
                if sum(n[i] * out[i] for i in range(3)) < 0:
                    b, c = c, b
                triangles += [a, b, c]
        tag, material, colour = look
        piece = {"type": "mesh", "name": name, "position": vec(*origin),
                 "vertices": [vec(*v) for v in vertices], "triangles": triangles,
                 "tag": tag, "material": material, "color": colour}
        if not walkable:
            piece["walkable"] = False
        self.geometry.append(piece)

    def ramp(self, name, x0, x1, z0, z1, y0, y1, rises_towards, look):
        """A wedge over the footprint rising from y0 to y1 towards '+x', '-x', '+z' or '-z'."""
        ox, oz = (x0 + x1) / 2, (z0 + z1) / 2
        hx, hz, h = (x1 - x0) / 2, (z1 - z0) / 2, y1 - y0
        # Bottom corners, then the two top corners on the high side.
        bottom = [(-hx, 0, -hz), (hx, 0, -hz), (hx, 0, hz), (-hx, 0, hz)]
        high = {"+x": (1, 2), "-x": (3, 0), "+z": (2, 3), "-z": (0, 1)}[rises_towards]
        top = [(bottom[i][0], h, bottom[i][2]) for i in high]
        vertices = bottom + top
        hi0, hi1 = high  # consecutive corners of the footprint loop
        lo_a, lo_b = (hi1 + 1) % 4, (hi1 + 2) % 4  # lo_a is next to hi1, lo_b next to hi0
        faces = [[0, 1, 2, 3],            # bottom
                 [hi0, hi1, 5, 4],        # back: the vertical face under the top edge
                 [lo_b, lo_a, 5, 4],      # slope
                 [lo_a, hi1, 5], [lo_b, hi0, 4]]  # sides
        self.solid_mesh(name, (ox, y0, oz), vertices, faces, look)

    def hill(self, name, bx0, bx1, bz0, bz1, tx0, tx1, tz0, tz1, y0, y1, look):
        """A flat-topped hill: the bottom rectangle at y0, the top rectangle at y1, sloped sides."""
        ox, oz = (bx0 + bx1) / 2, (bz0 + bz1) / 2
        b = [(bx0, bz0), (bx1, bz0), (bx1, bz1), (bx0, bz1)]
        t = [(tx0, tz0), (tx1, tz0), (tx1, tz1), (tx0, tz1)]
        vertices = [(x - ox, 0, z - oz) for x, z in b] + [(x - ox, y1 - y0, z - oz) for x, z in t]
        faces = [[0, 1, 2, 3], [4, 5, 6, 7]]
        for i in range(4):
            j = (i + 1) % 4
            faces.append([i, j, j + 4, i + 4])
        self.solid_mesh(name, (ox, y0, oz), vertices, faces, look)

    # ---- markers ----
    def marker(self, key, position, name=None, team=None, yaw=None, rotation=None, size=None, radius=None,
               params=None):
        m = {}
        if name:
            m["name"] = name
        if team:
            m["team"] = team
        m["position"] = vec(*position)
        if rotation is not None:
            m["rotation"] = vec(*rotation)
        elif yaw is not None:
            m["rotation"] = vec(0, yaw, 0)
        if size is not None:
            m["size"] = vec(*size)
        if radius is not None:
            m["radius"] = num(radius)
        if params:
            m["params"] = params
        self.lists.setdefault(key, []).append(m)

    def spawn(self, team, x, floor_y, z, yaw, name=None):
        self.marker("spawnPoints", (x, floor_y + SPAWN_HEIGHT, z), name=name, team=team, yaw=yaw, radius=1.0)

    def cover_beside(self, x0, x1, z0, z1, floor_y, sides, height):
        """Cover points outside the middle of the given faces ('+x', '-x', '+z', '-z') of a footprint,
        facing away from it; behind cover lower than CROUCH_COVER (`height` above the floor) bots crouch."""
        cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
        params = {"crouch": True} if height < CROUCH_COVER else None
        for side in sides:
            if side == "+x":
                self.marker("coverPoints", (x1 + COVER_GAP, floor_y, cz), yaw=90, params=params)
            elif side == "-x":
                self.marker("coverPoints", (x0 - COVER_GAP, floor_y, cz), yaw=270, params=params)
            elif side == "+z":
                self.marker("coverPoints", (cx, floor_y, z1 + COVER_GAP), yaw=0, params=params)
            else:
                self.marker("coverPoints", (cx, floor_y, z0 - COVER_GAP), yaw=180, params=params)

    def flag(self, team, x, y, z, name, return_time=20):
        """A team's flag base; a dropped flag goes home after `return_time` s."""
        self.marker("flags", (x, y, z), name=name, team=team, radius=1.5, params={"returnTime": return_time})

    def kit(self, kind, x, y, z, name):
        amount = 30 if kind == "Ammo" else 25
        self.marker("kits", (x, y, z), name=name, radius=1.0,
                    params={"type": kind, "amount": amount, "respawnTime": 15})

    def pickup(self, weapon, bullets, x, y, z, name):
        self.marker("weaponPickups", (x, y, z), name=name, radius=1.0, params={"weapon": weapon, "bullets": bullets})

    def ladder(self, x, y, z, facing_yaw, height, name):
        """A ladder whose foot is at (x, y, z), climbed by someone facing `facing_yaw`; forward points up."""
        self.marker("ladders", (x, y, z), name=name, rotation=(-90, facing_yaw, 0), size=(0.8, 0.4, height),
                    params={"height": num(height)})

    def overview_camera(self, position, pitch, yaw=0):
        self.overview = {"position": vec(*position), "rotation": vec(pitch, yaw, 0)}

    # ---- output ----
    def write(self, path):
        lines = ["{"]
        entries = [f'  "displayName": {json.dumps(self.doc["displayName"])}',
                   f'  "killHeight": {json.dumps(self.doc["killHeight"])}']
        if "ambient" in self.doc:
            entries.append(f'  "ambient": {json.dumps(self.doc["ambient"])}')

        def array(key, items):
            body = ",\n".join("    " + json.dumps(item, separators=(", ", ": ")) for item in items)
            return f'  "{key}": [\n{body}\n  ]'

        entries.append(array("geometry", self.geometry))
        for key in ["spawnPoints", "coverPoints", "flags", "kits", "weaponPickups", "ladders", "jumpPads",
                    "damageAreas", "deathZones", "dropZones"]:
            if key in self.lists:
                entries.append(array(key, self.lists[key]))
        if self.overview:
            entries.append(f'  "overviewCamera": {json.dumps(self.overview, separators=(", ", ": "))}')
        lines.append(",\n".join(entries))
        lines.append("}")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")


def arena():
    m = MapBuilder("Arena", -20)
    m.floor("Floor", -15, 15, -15, 15, 0, CONCRETE)
    for name, args in [("WallNorth", (-15.5, 15.5, 15.25)), ("WallSouth", (-15.5, 15.5, -15.25))]:
        m.wall_x(name, args[0], args[1], args[2], 0, 4, 0.5, CONCRETE_DARK)
    m.wall_z("WallEast", -15, 15, 15.25, 0, 4, 0.5, CONCRETE_DARK)
    m.wall_z("WallWest", -15, 15, -15.25, 0, 4, 0.5, CONCRETE_DARK)

    crates = [("CrateA", -5, -4, 1.6, 1.2, 1.6, ["-x", "+x"]), ("CrateB", 5, 4, 1.6, 1.2, 1.6, ["-x", "+x"]),
              ("CrateC", -4, 6, 2.0, 1.4, 1.2, ["-z", "+z"]), ("CrateD", 4, -6, 2.0, 1.4, 1.2, ["-z", "+z"])]
    for name, x, z, sx, sy, sz, sides in crates:
        m.block(name, x - sx / 2, x + sx / 2, z - sz / 2, z + sz / 2, 0, sy, WOOD, walkable=False)
        m.cover_beside(x - sx / 2, x + sx / 2, z - sz / 2, z + sz / 2, 0, sides, sy)
    m.block("Pillar", -1, 1, -1, 1, 0, 3, CONCRETE_DARK, walkable=False)
    m.cover_beside(-1, 1, -1, 1, 0, ["-z", "+z"], 3)

    # A raised platform in the north-east corner, climbed by a ladder on its west face.
    m.block("Platform", 8, 14, 8, 14, 0, 3, METAL)
    m.box("PlatformLadderModel", (7.95, 1.5, 11), (0.1, 3, 0.8), METAL, collider=False)
    m.ladder(7.7, 0, 11, 90, 3, "PlatformLadder")

    # Decals showing the pad and the hazard; the game adds the triggers.
    m.box("JumpPadPlate", (-6, 0.01, 12), (2, 0.02, 2), ("Metal", "metal", "#2a9df4"), collider=False)
    m.marker("jumpPads", (-6, 0.25, 12), name="JumpPad", size=(2, 0.5, 2), params={"force": 14})
    m.box("HazardDecal", (-6, 0.01, -12), (3, 0.02, 3), ("Untagged", "", "#c0392b"), collider=False)
    m.marker("damageAreas", (-6, 1, -12), name="Hazard", size=(3, 2, 3), params={"damagePerSecond": 5})
    m.marker("deathZones", (0, -10, 0), name="OutOfMap", size=(80, 4, 80))
    m.marker("dropZones", (0, 0.5, -10), name="DropZone", size=(6, 1, 6))

    for i, z in enumerate([-9, -6, -3, 0, 3, 6]):
        m.spawn("Team1", -12, 0, z, 90)
        m.spawn("Team2", 12, 0, z, 270)
    for x, z in [(-9, 12), (0, 12), (3, 12), (9, -12), (-9, -12), (0, -12.5), (7.5, 0), (-7.5, 0)]:
        m.spawn("All", x, 0, z, yaw_towards(-x, -z))

    m.flag("Team1", -13, 0, 12.5, "FlagTeam1")
    m.flag("Team2", 13, 0, -12.5, "FlagTeam2")
    m.kit("Ammo", -13, 0, -13, "AmmoKit")
    m.kit("Medical", 6, 0, 13, "MedicalKit")
    m.pickup("Shotgun", 16, 0, 0, -6, "ArenaShotgun")
    m.overview_camera((0, 18, -24), 38)
    return m


def warehouse():
    m = MapBuilder("Warehouse", -20, "#5c5c66")
    m.floor("Floor", -25, 25, -20, 20, 0, CONCRETE)
    m.wall_x("WallNorth", -25.5, 25.5, 20.25, 0, 8, 0.5, CONCRETE_DARK)
    m.wall_x("WallSouth", -25.5, 25.5, -20.25, 0, 8, 0.5, CONCRETE_DARK)
    m.wall_z("WallEast", -20, 20, 25.25, 0, 8, 0.5, CONCRETE_DARK)
    m.wall_z("WallWest", -20, 20, -25.25, 0, 8, 0.5, CONCRETE_DARK)

    # Mezzanine along the north wall, 3.5 m up, on pillars; a railing along its edge with gaps for the
    # stairs (west), the ladder (middle) and the ramp (east).
    m.block("Mezzanine", -25, 25, 12, 20, 3.2, 3.5, METAL)
    for i, x in enumerate([-16, -8, 0, 8, 16]):
        m.block(f"MezzaninePillar{i + 1}", x - 0.2, x + 0.2, 12.1, 12.5, 0, 3.2, METAL, walkable=False)
    for i, (x0, x1) in enumerate([(-23, 3.3), (4.7, 21), (24, 25)]):
        m.wall_x(f"Railing{i + 1}", x0, x1, 12.05, 3.5, 1.0, 0.1, METAL)
    for i in range(14):  # 14 steps of 0.25 m, 0.4 m deep, against the west wall
        z1 = 12 - 0.4 * (13 - i)
        m.block(f"Step{i + 1}", -25, -23, z1 - 0.4, z1, 0, 0.25 * (i + 1), METAL)
    m.ramp("MezzanineRamp", 21, 24, 2, 12, 0, 3.5, "+z", METAL)
    m.box("MezzanineLadderModel", (4, 1.75, 11.95), (0.8, 3.5, 0.1), METAL, collider=False)
    m.ladder(4, 0, 11.7, 0, 3.5, "MezzanineLadder")

    # Offices in the south-west and south-east corners, each with two doors.
    for side, sign in [("West", -1), ("East", 1)]:
        xw = sign * 18  # the office's inner wall
        m.wall_z(f"Office{side}WallA", -20, -17.2, xw, 0, 3, 0.3, CONCRETE_DARK)
        m.wall_z(f"Office{side}WallB", -15.4, -11, xw, 0, 3, 0.3, CONCRETE_DARK)
        a0, a1 = sorted([sign * 25, sign * 22.6])
        b0, b1 = sorted([sign * 20.8, sign * 17.85])
        m.wall_x(f"Office{side}WallC", a0, a1, -11, 0, 3, 0.3, CONCRETE_DARK)
        m.wall_x(f"Office{side}WallD", b0, b1, -11, 0, 3, 0.3, CONCRETE_DARK)

    # Shelving rows: three rows of four racks, with cover on both long sides.
    rack = 1
    for z in [-9, -2, 5]:
        for x in [-13, -4.5, 4.5, 13]:
            m.block(f"Rack{rack}", x - 3, x + 3, z - 0.6, z + 0.6, 0, 2.5, RACK, walkable=False)
            m.cover_beside(x - 3, x + 3, z - 0.6, z + 0.6, 0, ["-z", "+z"], 2.5)
            rack += 1
    m.block("CrateSouth", -0.75, 0.75, -14.75, -13.25, 0, 1.2, WOOD, walkable=False)
    m.cover_beside(-0.75, 0.75, -14.75, -13.25, 0, ["-z", "+z"], 1.2)
    m.block("CrateWest", -9.7, -8.3, 8.8, 10.2, 0, 1.2, WOOD, walkable=False)
    m.block("CrateEast", 8.3, 9.7, 8.8, 10.2, 0, 1.2, WOOD, walkable=False)
    m.cover_beside(-9.7, -8.3, 8.8, 10.2, 0, ["-x"], 1.2)
    m.cover_beside(8.3, 9.7, 8.8, 10.2, 0, ["+x"], 1.2)

    for z in [-8, -5, -2, 1]:
        for x in [20, 17.5]:
            m.spawn("Team1", -x, 0, z, 90)
            m.spawn("Team2", x, 0, z, 270)
    for x, y, z in [(-21.5, 0, -13.5), (21.5, 0, -13.5), (0, 0, -18), (-6, 0, 1.5), (6, 0, 1.5), (0, 0, 9),
                    (-10, 3.5, 16), (10, 3.5, 16), (0, 3.5, 17)]:
        m.spawn("All", x, y, z, 180 if z > 0 else 0)

    m.flag("Team1", -22, 0, -16, "FlagTeam1")
    m.flag("Team2", 22, 0, -16, "FlagTeam2")
    m.kit("Ammo", -12, 0, -17, "AmmoKitSouth")
    m.kit("Ammo", 12, 0, 9, "AmmoKitNorth")
    m.kit("Medical", 12, 0, -17, "MedicalKitSouth")
    m.kit("Medical", -12, 0, 9, "MedicalKitNorth")
    m.pickup("Sniper", 10, 0, 3.5, 18.5, "MezzanineSniper")
    m.pickup("Shotgun", 16, 0, 0, -10.5, "AisleShotgun")
    m.pickup("SMG", 60, 0, 0, 1.5, "CentreSMG")
    m.marker("deathZones", (0, -10, 0), name="OutOfMap", size=(90, 4, 80))
    m.marker("dropZones", (0, 0.5, -17.5), name="DropZone", size=(6, 1, 4))
    m.overview_camera((0, 22, -32), 35)
    return m


def outpost():
    m = MapBuilder("Outpost", -30, "#707a88")
    m.floor("Ground", -60, 60, -45, 45, 0, DIRT)
    m.wall_x("FenceNorth", -61, 61, 45.5, 0, 5, 1, CONCRETE_DARK)
    m.wall_x("FenceSouth", -61, 61, -45.5, 0, 5, 1, CONCRETE_DARK)
    m.wall_z("FenceEast", -45, 45, 60.5, 0, 5, 1, CONCRETE_DARK)
    m.wall_z("FenceWest", -45, 45, -60.5, 0, 5, 1, CONCRETE_DARK)

    # Team bases: raised ground 3 m up at each end, two ramps each, a parapet along the inner edge.
    for side, sign, team in [("West", -1, "Team1"), ("East", 1, "Team2")]:
        x_in, x_out = sign * 40, sign * 60
        m.block(f"Base{side}", min(x_in, x_out), max(x_in, x_out), -22, 22, 0, 3, CONCRETE)
        for i, (z0, z1) in enumerate([(-16, -11), (11, 16)]):
            x_far = sign * 30
            m.ramp(f"Base{side}Ramp{i + 1}", min(x_in, x_far), max(x_in, x_far), z0, z1, 0, 3,
                   "-x" if sign < 0 else "+x", CONCRETE)
        px = sign * 40.2
        for i, (z0, z1) in enumerate([(-22, -16), (-11, 11), (16, 22)]):
            m.wall_z(f"Base{side}Parapet{i + 1}", z0, z1, px, 3, 1.2, 0.4, CONCRETE_DARK)
        m.cover_beside(px - 0.2, px + 0.2, -1, 1, 3, ["-x" if sign < 0 else "+x"], 1.2)
        for i, z in enumerate([-6, 6]):
            cx = sign * 46
            m.block(f"Base{side}Crate{i + 1}", cx - 1, cx + 1, z - 1, z + 1, 3, 4.4, WOOD, walkable=False)
            m.cover_beside(cx - 1, cx + 1, z - 1, z + 1, 3, ["-x" if sign < 0 else "+x"], 1.4)
        for x in [57, 50]:
            for z in [-14, -6, 6, 14]:
                m.spawn(team, sign * x, 3, z, 90 if sign < 0 else 270)
        m.flag(team, sign * 54, 3, 0, f"Flag{team}", return_time=30)
        m.kit("Ammo", sign * 58, 3, -18, f"AmmoKit{side}")
        m.kit("Medical", sign * 58, 3, 18, f"MedicalKit{side}")

    # Centre: containers, crates and sandbags.
    containers = [("ContainerA", -18, -8, 2.4, 6, CONTAINER_RED), ("ContainerB", 18, 8, 2.4, 6, CONTAINER_BLUE),
                  ("ContainerC", -8, 14, 6, 2.4, CONTAINER_BLUE), ("ContainerD", 8, -14, 6, 2.4, CONTAINER_RED)]
    for name, x, z, sx, sz, look in containers:
        m.block(name, x - sx / 2, x + sx / 2, z - sz / 2, z + sz / 2, 0, 2.6, look, walkable=False)
        m.cover_beside(x - sx / 2, x + sx / 2, z - sz / 2, z + sz / 2, 0, ["-x", "+x", "-z", "+z"], 2.6)
    m.box("ContainerCentre", (0, 1.3, 0), (6, 2.6, 2.4), CONTAINER_RED, walkable=False, rotation=(0, 30, 0))
    crates = [("CrateA", -10, -2, ["-x", "+x"]), ("CrateB", 10, 2, ["-x", "+x"]), ("CrateC", -4, -20, ["-z"]),
              ("CrateD", 4, 20, ["+z"]), ("CrateE", -24, 10, []), ("CrateF", 24, -10, [])]
    for name, x, z, sides in crates:
        m.block(name, x - 0.75, x + 0.75, z - 0.75, z + 0.75, 0, 1.2, WOOD, walkable=False)
        m.cover_beside(x - 0.75, x + 0.75, z - 0.75, z + 0.75, 0, sides, 1.2)
    m.block("SandbagsWest", -16, -12, 21.6, 22.4, 0, 1.0, SANDBAG, walkable=False)
    m.block("SandbagsEast", 12, 16, -22.4, -21.6, 0, 1.0, SANDBAG, walkable=False)
    m.cover_beside(-16, -12, 21.6, 22.4, 0, ["-z"], 1.0)
    m.cover_beside(12, 16, -22.4, -21.6, 0, ["+z"], 1.0)

    # The ridge in the north: a flat-topped hill 2.5 m high with sandbags on top.
    m.hill("Ridge", -22, 22, 27, 41, -15, 15, 30.5, 37.5, 0, 2.5, DIRT)
    for i, x in enumerate([-6, 6]):
        m.block(f"RidgeSandbags{i + 1}", x - 1.5, x + 1.5, 32.6, 33.4, 2.5, 3.4, SANDBAG, walkable=False)
        m.cover_beside(x - 1.5, x + 1.5, 32.6, 33.4, 2.5, ["+z"], 0.9)

    # The watch tower in the south: a platform 6 m up on four legs, climbed by a ladder on its north side.
    for i, (x, z) in enumerate([(-1.75, -31.75), (1.75, -31.75), (1.75, -28.25), (-1.75, -28.25)]):
        m.block(f"TowerLeg{i + 1}", x - 0.25, x + 0.25, z - 0.25, z + 0.25, 0, 5.7, METAL, walkable=False)
    m.block("TowerPlatform", -2, 2, -32, -28, 5.7, 6, WOOD)
    m.wall_x("TowerRailSouth", -2, 2, -31.95, 6, 1, 0.1, WOOD)
    m.wall_z("TowerRailEast", -32, -28, 1.95, 6, 1, 0.1, WOOD)
    m.wall_z("TowerRailWest", -32, -28, -1.95, 6, 1, 0.1, WOOD)
    m.box("TowerLadderModel", (0, 3, -27.95), (0.8, 6, 0.1), METAL, collider=False)
    m.ladder(0, 0, -27.6, 180, 6, "TowerLadder")
    m.box("JumpPadPlate", (4, 0.01, -25), (2, 0.02, 2), ("Metal", "metal", "#2a9df4"), collider=False)
    m.marker("jumpPads", (4, 0.25, -25), name="TowerJumpPad", size=(2, 0.5, 2), params={"force": 18})
    m.box("FireDecal", (-10, 0.01, -26), (3, 0.02, 3), ("Untagged", "", "#d35400"), collider=False)
    m.marker("damageAreas", (-10, 1, -26), name="Fire", size=(3, 2, 3), params={"damagePerSecond": 10})

    for x, y, z in [(-34, 0, 0), (34, 0, 0), (0, 0, 10), (0, 0, -12), (-26, 0, -30), (26, 0, 30), (-30, 0, 34),
                    (30, 0, -34), (-10, 2.5, 34), (10, 2.5, 35)]:
        m.spawn("All", x, y, z, yaw_towards(-x, -z))

    m.kit("Ammo", -26, 0, 20, "AmmoKitCentre")
    m.kit("Medical", 26, 0, -20, "MedicalKitCentre")
    m.pickup("Sniper", 10, 0, 2.5, 35.5, "RidgeSniper")
    m.pickup("Shotgun", 16, -3, 0, -22, "TowerShotgun")
    m.pickup("SMG", 60, -24, 0, 0, "WestSMG")
    m.pickup("Assault Rifle", 60, 24, 0, 0, "EastRifle")
    m.marker("deathZones", (0, -15, 0), name="OutOfMap", size=(200, 4, 160))
    m.marker("dropZones", (-20, 0.5, -38), name="DropZoneWest", size=(6, 1, 6))
    m.marker("dropZones", (20, 0.5, -38), name="DropZoneEast", size=(6, 1, 6))
    m.overview_camera((0, 50, -70), 35)
    return m


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets", "maps")
    os.makedirs(out, exist_ok=True)
    for name, build in [("Arena", arena), ("Warehouse", warehouse), ("Outpost", outpost)]:
        path = os.path.join(out, name + ".json")
        build().write(path)
        print("wrote", os.path.normpath(path))


if __name__ == "__main__":
    main()
