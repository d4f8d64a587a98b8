#pragma once

// Reading the atoms a host hands over without trusting their sizes: every
// event of a sequence and every property of an object is visited only when
// its header and its body lie wholly inside what holds it, and the walk
// ends at the first one that claims more. A host that breaks the atom
// contract loses its broken events, never the plugin's memory. No
// allocation: run() walks its input with these.

#include <lv2/atom/atom.h>

#include <cstdint>

// Atoms follow each other at multiples of 8 bytes.
inline std::uint64_t paddedAtomSize(std::uint32_t size)
{
    return (std::uint64_t{size} + 7) & ~std::uint64_t{7};
}

// Calls visit(event) for each whole event of `sequence`.
template <class Visit>
void forEachEvent(const LV2_Atom_Sequence& sequence, Visit visit)
{
    if (sequence.atom.size < sizeof(LV2_Atom_Sequence_Body))
        return;
    const auto* body = reinterpret_cast<const std::uint8_t*>(&sequence.body);
    const std::uint64_t end = sequence.atom.size;
    std::uint64_t at = sizeof(LV2_Atom_Sequence_Body);
    while (at + sizeof(LV2_Atom_Event) <= end) {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*>(body + at);
        const std::uint64_t bodyEnd = at + sizeof(LV2_Atom_Event) + event->body.size;
        if (bodyEnd > end)
            return;
        visit(*event);
        at += sizeof(LV2_Atom_Event) + paddedAtomSize(event->body.size);
    }
}

// Whether an atom's body is large enough to hold an object's header.
inline bool holdsObject(const LV2_Atom& atom)
{
    return atom.size >= sizeof(LV2_Atom_Object_Body);
}

// Calls visit(key, value) for each whole property of an object that
// holdsObject().
template <class Visit>
void forEachProperty(const LV2_Atom_Object& object, Visit visit)
{
    const auto* body = reinterpret_cast<const std::uint8_t*>(&object.body);
    const std::uint64_t end = object.atom.size;
    std::uint64_t at = sizeof(LV2_Atom_Object_Body);
    while (at + sizeof(LV2_Atom_Property_Body) <= end) {
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*>(body + at);
        const std::uint64_t valueEnd = at + sizeof(LV2_Atom_Property_Body) + property->value.size;
        if (valueEnd > end)
            return;
        visit(property->key, property->value);
        at += sizeof(LV2_Atom_Property_Body) + paddedAtomSize(property->value.size);
    }
}
