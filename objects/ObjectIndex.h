// ObjectIndex: where every listed object reaches, filed on a grid over x and
// z, so a frame or a pick visits the objects its volume may meet and no
// other; and ObjectList, the object list that keeps the index exact.
//
// The index only says which objects to visit. Each place in the list has
// an entry carrying an order key that rises along the list, so a visit
// sorted by key goes in list order, the order of drawing and of hit
// records, and the key finds the place again.
//
// An entry is filed in the cell under its object's centre when its object
// reaches no further than cellReach: the cell's box is its square widened
// by that reach, as high as the heights of what it held. Every other entry
// is visited by every query: objects dragged or with a request pending
// (the frame serves and draws those whatever the view), objects grown past
// the reach, objects with a broken coordinate or size, and objects filed
// in another list's index. Cells are grouped in blocks, so a view skips a
// far block of cells with one test.
#pragma once

#include "objects/Bounds.h"
#include "objects/SceneObject.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <unordered_map>
#include <vector>

class ObjectIndex {
public:
    // Scene units per cell edge: the start grid puts about 25 objects in a cell.
    static constexpr double cellSize = 32.0;
    // The most an object filed in a cell reaches beyond its centre, on x and z.
    static constexpr double cellReach = 0.5 * cellSize;
    static constexpr int blockCells = 16;  // cells per block edge
    static constexpr std::uint32_t none = 0xffffffffu;

    // One place in the list.
    struct Entry {
        SceneObject* object;
        std::uint64_t key;           // rises along the list
        std::uint32_t cell;          // `none`: visited by every query
        std::uint32_t place;         // in its cell's members or in `everywhere`
        std::uint32_t nextOfObject;  // the object's next entry, or `none`
        bool tracked;                // its object's writes reach this index
    };
    // What a query found: an object at its place in the list.
    struct Found {
        std::uint64_t key;
        SceneObject* object;
    };

    ObjectIndex();  // names the index's refiling to the objects it links
    ObjectIndex(const ObjectIndex&) = delete;
    ObjectIndex& operator=(const ObjectIndex&) = delete;

    std::uint32_t insert(SceneObject* object, std::uint64_t key);  // returns the entry
    void erase(std::uint32_t entry);                               // unlinks its object
    void clear();                      // every entry; the objects' links lapse with the generation
    void refile(SceneObject& object);  // after a write to one of its placing fields
    void rekey(std::uint32_t entry, std::uint64_t key) { entries[entry].key = key; }
    // Appends what may show in `volume`, in no order.
    void collect(const Frustum& volume, std::vector<Found>& found) const;

    const Entry& entry(std::uint32_t id) const { return entries[id]; }
    // The object's link leads here: its writes reach this index.
    bool files(const SceneObject& object) const {
        return object.indexLink.index == this && object.indexLink.generation == generation;
    }
    std::size_t size() const { return entries.size() - freeEntries.size(); }
    std::size_t everywhereCount() const { return everywhere.size(); }
    std::size_t untrackedCount() const { return untracked; }
    std::size_t cellCount() const { return occupiedCells; }

private:
    struct Cell {
        int cx, cz;
        double yLow, yHigh;  // grows with what it takes; reset when it empties
        std::vector<std::uint32_t> members;
        std::uint32_t block;
        std::uint32_t placeInBlock;
    };
    struct Block {
        int bx, bz;
        double yLow, yHigh;
        std::vector<std::uint32_t> cells;  // its cells that hold something
        std::uint32_t placeInOccupied;
    };
    // Where an entry belongs now: a cell (its coordinates and its object's
    // heights) or everywhere.
    struct Filing {
        bool everywhere;
        int cx, cz;
        double yLow, yHigh;
    };

    std::vector<Entry> entries;
    std::vector<std::uint32_t> freeEntries;
    std::vector<std::uint32_t> everywhere;
    std::vector<Cell> cells;
    std::unordered_map<std::uint64_t, std::uint32_t> cellAt;
    std::vector<Block> blocks;
    std::unordered_map<std::uint64_t, std::uint32_t> blockAt;
    std::vector<std::uint32_t> occupiedBlocks;
    std::size_t occupiedCells = 0;
    std::size_t untracked = 0;     // entries whose object another index files
    std::uint32_t generation = 1;  // of the links this index wrote; clear() moves on

    Filing filingOf(const Entry& entry) const;
    void file(std::uint32_t entry);
    void unfile(std::uint32_t entry);
    std::uint32_t cellFor(int cx, int cz);
    void growCell(std::uint32_t cell, double yLow, double yHigh);
};

// The scene's object list: a deque of object pointers in drawing order that
// reads like one (index, iterate, compare with a deque) and files every
// change of its entries in its index. Its iterators only read: a place is
// changed through the list's own operations.
class ObjectList {
public:
    using Items = std::deque<SceneObject*>;
    using value_type = SceneObject*;
    using size_type = std::size_t;
    using const_iterator = Items::const_iterator;
    using iterator = const_iterator;
    using const_reference = SceneObject* const&;
    using reference = const_reference;

    ObjectList() = default;
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;
    ObjectList& operator=(const Items& items) {
        assign(items.begin(), items.end());
        return *this;
    }
    ObjectList& operator=(std::initializer_list<SceneObject*> items) {
        assign(items.begin(), items.end());
        return *this;
    }

    // ---- reading, as a deque ----
    const Items& items() const { return list; }
    std::size_t size() const { return list.size(); }
    bool empty() const { return list.empty(); }
    const_iterator begin() const { return list.begin(); }
    const_iterator end() const { return list.end(); }
    const_iterator cbegin() const { return list.begin(); }
    const_iterator cend() const { return list.end(); }
    SceneObject* const& operator[](std::size_t at) const { return list[at]; }
    SceneObject* const& at(std::size_t at) const { return list.at(at); }
    SceneObject* const& front() const { return list.front(); }
    SceneObject* const& back() const { return list.back(); }

    // ---- changing, as a deque ----
    void push_back(SceneObject* object);
    void push_front(SceneObject* object);
    void pop_back();
    void pop_front();
    const_iterator insert(const_iterator at, SceneObject* object);
    const_iterator erase(const_iterator at) { return erase(at, at + 1); }
    const_iterator erase(const_iterator first, const_iterator last);
    void clear();
    template <typename Iterator> void assign(Iterator first, Iterator last) {
        clear();
        for (; first != last; ++first)
            push_back(*first);
    }
    // Removes every place for which `drop(object)` says so, in one pass that
    // keeps the order of the rest; `drop` is asked once per place, in order.
    template <typename Drop> void removeWhere(Drop drop);

    // The first place of `object`, or end(): found through the index's
    // entries, without a walk over the list, for every object it files.
    const_iterator find(const SceneObject* object) const;

    // ---- the index ----
    // Every object that may show in `volume`, in list order, each with its key.
    void collect(const Frustum& volume, std::vector<ObjectIndex::Found>& found) const;
    // The place of the key at or after `from`, for keys asked in rising order.
    std::size_t placeOf(std::uint64_t key, std::size_t from = 0) const;
    const ObjectIndex& index() const { return grid; }

private:
    struct Slot {
        std::uint64_t key;
        std::uint32_t entry;
    };
    // Keys are spaced so that an insert between two places seldom renumbers.
    static constexpr std::uint64_t keyStep = std::uint64_t(1) << 20;
    static constexpr std::uint64_t firstKey = std::uint64_t(1) << 62;

    Items list;
    std::deque<Slot> slots;  // beside `list`, place for place
    ObjectIndex grid;

    void renumber();
};

bool operator==(const ObjectList& list, const ObjectList::Items& items);
inline bool operator==(const ObjectList::Items& items, const ObjectList& list) {
    return list == items;
}
inline bool operator!=(const ObjectList& list, const ObjectList::Items& items) {
    return !(list == items);
}
inline bool operator!=(const ObjectList::Items& items, const ObjectList& list) {
    return !(list == items);
}

template <typename Drop> void ObjectList::removeWhere(Drop drop) {
    std::vector<char> dropped(list.size());
    std::size_t count = 0;
    for (std::size_t at = 0; at < list.size(); ++at)
        count += (dropped[at] = drop(list[at]) ? 1 : 0);
    if (count == 0)
        return;
    // Most of the list going (a band over everything, then DEL): filing the
    // rest afresh costs less than taking each entry out of its cell.
    const bool refileRest = 2 * count >= list.size();
    if (refileRest)
        grid.clear();
    std::size_t kept = 0;
    for (std::size_t at = 0; at < list.size(); ++at) {
        if (dropped[at]) {
            if (!refileRest)
                grid.erase(slots[at].entry);
            continue;
        }
        list[kept] = list[at];
        slots[kept] = slots[at];
        if (refileRest)
            slots[kept].entry = grid.insert(list[kept], slots[kept].key);
        ++kept;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
    slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(kept), slots.end());
}
