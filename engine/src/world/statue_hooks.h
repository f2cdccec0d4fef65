#pragma once

namespace vr {

class SaveReader;
class SaveWriter;

// What the world asks of the rock-flesh spell's statues: the processes library implements it and
// keeps the set. The World owns the one object and may have none; it then has no statues and its
// save image no statue section.
namespace rock_flesh {
class StatueSet;
}
class StatueHooks {
public:
    // The engine's own StatueSet behind these hooks, or null for a stand-in: how the world's slot
    // is read as its class.
    virtual rock_flesh::StatueSet* implementation() { return nullptr; }
    virtual ~StatueHooks() = default;

    // Forgets every statue (a new game, before a load, a world change).
    virtual void clear() = 0;
    // Appends the statue section when there is a statue; nothing otherwise.
    virtual void save(SaveWriter& out) const = 0;
    // Reads the statue section when the next tag is its own; otherwise no statues. A bad read shows
    // only in the reader's flag.
    virtual void load(SaveReader& in) = 0;
};

}  // namespace vr
