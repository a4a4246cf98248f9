#!/usr/bin/env python3
"""Writes a catalogue of a few hundred places for the example map, for scripts/screenshot.

The example map's body holds record n (a little-endian 32-bit n) at 0x800 + (n - 1) * 0x40, which
the editor reads most significant byte first. Each entry here takes one record's offset as its
place and what another entry's place holds as its identifier, so every place is labelled with some entry of the catalogue, mostly not its own.
A handful of lines show each kind of problem the window marks: a place holding what no entry
carries, one past the end of the map, a line without a usable value and a repeated key (the
second of two equal keys).

usage: screenshot-catalogue.py OUT.ini
"""
import random
import sys

RECORD_BASE = 0x800
RECORD_STRIDE = 0x40

SECTIONS = {
    "Weapons": ["rifle", "carbine", "sidearm", "shotgun", "launcher", "flamer", "crossbow", "lance"],
    "Vehicles": ["rover", "transport", "scout buggy", "hover tank", "supply truck", "gunship"],
    "Projectiles": ["grenade", "rocket", "mortar shell", "flare", "bolt", "mine"],
    "Equipment": ["medkit", "armour vest", "night goggles", "jet pack", "repair kit", "radio"],
    "Pickups": ["ammo crate", "health pack", "fuel canister", "battery", "key card"],
    "Creatures": ["sand crawler", "rock hound", "cave bat", "dune worm", "scarab swarm"],
    "Structures": ["watch tower", "bunker", "gate", "bridge section", "turret", "relay mast"],
    "Spawn Points": ["player start", "team base", "reinforcement drop"],
}
KINDS = ["light", "heavy", "veteran", "prototype", "salvaged", "elite", "desert", "northern"]
PLACES = ["canyon floor", "east ridge", "north pass", "dry river bed", "old quarry", "outpost"]
PER_SECTION = 42


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: screenshot-catalogue.py OUT.ini")
    rng = random.Random(13)
    entries = []  # (section, key)
    for section, nouns in SECTIONS.items():
        names = set()
        while len(names) < PER_SECTION:
            names.add("%s %s, %s" % (rng.choice(KINDS).capitalize(), rng.choice(nouns),
                                     rng.choice(PLACES)))
        entries += [(section, name) for name in sorted(names)]
    records = [1 + 7 * k for k in range(len(entries))]
    identifiers = [int.from_bytes(r.to_bytes(4, "little"), "big") for r in records]
    rng.shuffle(identifiers)

    unused = RECORD_BASE + (7 * len(entries) + 100 - 1) * RECORD_STRIDE
    problems = [
        "Abandoned marker=0x%08X, 0x00E50001" % unused,
        "Far marker=0x7FFFFFF0, 0x00E50002",
        "Broken marker=0x00000900",
    ]
    with open(sys.argv[1], "w", encoding="ascii", newline="\n") as out:
        current = None
        first = False
        for (section, key), record, identifier in zip(entries, records, identifiers):
            offset = RECORD_BASE + (record - 1) * RECORD_STRIDE
            if section != current:
                if current is not None:
                    out.write("\n")
                out.write("[%s]\n" % section)
                # The first section opens with the problems, where the picture shows them.
                first = current is None
                if first:
                    out.write("".join(line + "\n" for line in problems))
                current = section
            out.write("%s=0x%08X, 0x%08X\n" % (key, offset, identifier))
            if first:
                out.write("%s=0x%08X, 0x00E50003\n" % (key, unused + RECORD_STRIDE))
                first = False

if __name__ == "__main__":
    main()
