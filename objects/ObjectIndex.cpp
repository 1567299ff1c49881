// ObjectIndex and ObjectList: filing entries in cells and blocks, the query
// of a volume, and the list operations that keep both in step.
//
// Sections: filing; entries; the query; the list.
#include "objects/ObjectIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// Centres further out than this keep cell coordinates well inside an int;
// what lies beyond is visited by every query.
constexpr double farthestFiled = 1.0e9;
constexpr std::size_t cellRoom = 32;

std::uint64_t gridKey(int a, int b) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
           static_cast<std::uint32_t>(b);
}

int floorDivide(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Removes the element at `place` by moving the last one into it; returns
// the moved element, or `none` when the removed one was last.
std::uint32_t swapRemove(std::vector<std::uint32_t>& members, std::uint32_t place) {
    const std::uint32_t last = members.back();
    members.pop_back();
    if (place == members.size())
        return ObjectIndex::none;
    members[place] = last;
    return last;
}

// What a linked object's placing fields call on a change.
void refileLinked(SceneObject& object) {
    if (object.indexLink.index->files(object))
        object.indexLink.index->refile(object);
}

}  // namespace

ObjectIndex::ObjectIndex() { IndexLink::refile = refileLinked; }

// ---- filing ----

// Dragged or with a request pending, the frame serves and draws the object
// whatever the view, and its grid reaches twenty sizes out: it goes
// everywhere, as does whatever reaches past a cell's margin or has no
// finite place.
ObjectIndex::Filing ObjectIndex::filingOf(const Entry& e) const {
    Filing f{true, 0, 0, 0.0, 0.0};
    if (!e.tracked)
        return f;
    const SceneObject& o = *e.object;
    if (o.dragged || o.grabPending || o.movePending)
        return f;
    // Both the marker (one size from its centre) and the body (under one
    // size, cube or square) lie within this reach of the object's x, z.
    const double reach = std::fabs(static_cast<double>(o.size));
    const double x = o.x, y = o.y, z = o.z;
    if (!(reach <= cellReach) || !(std::fabs(x) <= farthestFiled) ||
        !(std::fabs(z) <= farthestFiled) || !std::isfinite(y))
        return f;
    const double marker = SceneObject::markerHeight;
    f.everywhere = false;
    f.cx = static_cast<int>(std::floor(x / cellSize));
    f.cz = static_cast<int>(std::floor(z / cellSize));
    f.yLow = std::fmin(marker, y) - reach;
    f.yHigh = std::fmax(marker, y) + reach;
    return f;
}

std::uint32_t ObjectIndex::cellFor(int cx, int cz) {
    auto found = cellAt.find(gridKey(cx, cz));
    if (found != cellAt.end())
        return found->second;
    const int bx = floorDivide(cx, blockCells), bz = floorDivide(cz, blockCells);
    std::uint32_t block;
    auto foundBlock = blockAt.find(gridKey(bx, bz));
    if (foundBlock != blockAt.end()) {
        block = foundBlock->second;
    } else {
        block = static_cast<std::uint32_t>(blocks.size());
        blocks.push_back(Block{bx, bz, infinity, -infinity, {}, none});
        blockAt.emplace(gridKey(bx, bz), block);
    }
    const auto cell = static_cast<std::uint32_t>(cells.size());
    cells.push_back(Cell{cx, cz, infinity, -infinity, {}, block, none});
    // Room for what the start grid puts in a cell, in one allocation.
    cells.back().members.reserve(cellRoom);
    cellAt.emplace(gridKey(cx, cz), cell);
    return cell;
}

void ObjectIndex::growCell(std::uint32_t cell, double yLow, double yHigh) {
    Cell& c = cells[cell];
    c.yLow = std::fmin(c.yLow, yLow);
    c.yHigh = std::fmax(c.yHigh, yHigh);
    Block& b = blocks[c.block];
    b.yLow = std::fmin(b.yLow, yLow);
    b.yHigh = std::fmax(b.yHigh, yHigh);
}

void ObjectIndex::file(std::uint32_t id) {
    Entry& e = entries[id];
    const Filing f = filingOf(e);
    if (f.everywhere) {
        e.cell = none;
        e.place = static_cast<std::uint32_t>(everywhere.size());
        everywhere.push_back(id);
        return;
    }
    const std::uint32_t cell = cellFor(f.cx, f.cz);
    growCell(cell, f.yLow, f.yHigh);
    Cell& c = cells[cell];
    e.cell = cell;
    e.place = static_cast<std::uint32_t>(c.members.size());
    c.members.push_back(id);
    if (c.members.size() > 1)
        return;
    // The cell's first member: it joins its block's occupied cells.
    ++occupiedCells;
    Block& b = blocks[c.block];
    c.placeInBlock = static_cast<std::uint32_t>(b.cells.size());
    b.cells.push_back(cell);
    if (b.cells.size() == 1) {
        b.placeInOccupied = static_cast<std::uint32_t>(occupiedBlocks.size());
        occupiedBlocks.push_back(c.block);
    }
}

void ObjectIndex::unfile(std::uint32_t id) {
    Entry& e = entries[id];
    if (e.cell == none) {
        const std::uint32_t moved = swapRemove(everywhere, e.place);
        if (moved != none)
            entries[moved].place = e.place;
        return;
    }
    Cell& c = cells[e.cell];
    const std::uint32_t moved = swapRemove(c.members, e.place);
    if (moved != none)
        entries[moved].place = e.place;
    e.cell = none;
    if (!c.members.empty())
        return;
    // Emptied: its heights start again with the next member, and neither
    // it nor, once bare, its block costs a query anything.
    --occupiedCells;
    c.yLow = infinity;
    c.yHigh = -infinity;
    Block& b = blocks[c.block];
    const std::uint32_t movedCell = swapRemove(b.cells, c.placeInBlock);
    if (movedCell != none)
        cells[movedCell].placeInBlock = c.placeInBlock;
    if (!b.cells.empty())
        return;
    b.yLow = infinity;
    b.yHigh = -infinity;
    const std::uint32_t movedBlock = swapRemove(occupiedBlocks, b.placeInOccupied);
    if (movedBlock != none)
        blocks[movedBlock].placeInOccupied = b.placeInOccupied;
}

// Staying in its cell, the entry only widens the cell's heights.
void ObjectIndex::refile(SceneObject& object) {
    for (std::uint32_t id = object.indexLink.firstEntry; id != none;
         id = entries[id].nextOfObject) {
        const Entry& e = entries[id];
        const Filing f = filingOf(e);
        if (f.everywhere && e.cell == none)
            continue;
        if (!f.everywhere && e.cell != none && cells[e.cell].cx == f.cx &&
            cells[e.cell].cz == f.cz) {
            growCell(e.cell, f.yLow, f.yHigh);
            continue;
        }
        unfile(id);
        file(id);
    }
}

// ---- entries ----

// An object already filed by another list's index tells that one of its
// writes, not this one: this index visits it everywhere.
std::uint32_t ObjectIndex::insert(SceneObject* object, std::uint64_t key) {
    std::uint32_t id;
    if (!freeEntries.empty()) {
        id = freeEntries.back();
        freeEntries.pop_back();
    } else {
        id = static_cast<std::uint32_t>(entries.size());
        entries.emplace_back();
    }
    Entry& e = entries[id];
    e = Entry{object, key, none, 0, none, false};
    // A null place draws nothing to file and has no link to keep. A link
    // this index wrote before it was last emptied is free to take again.
    if (object != nullptr &&
        (object->indexLink.index == nullptr || object->indexLink.index == this)) {
        IndexLink& link = object->indexLink;
        e.tracked = true;
        e.nextOfObject = files(*object) ? link.firstEntry : none;
        link.index = this;
        link.firstEntry = id;
        link.generation = generation;
    }
    if (!e.tracked)
        ++untracked;
    file(id);
    return id;
}

void ObjectIndex::erase(std::uint32_t id) {
    unfile(id);
    Entry& e = entries[id];
    if (e.tracked) {
        IndexLink& link = e.object->indexLink;
        if (link.firstEntry == id) {
            link.firstEntry = e.nextOfObject;
        } else {
            std::uint32_t before = link.firstEntry;
            while (entries[before].nextOfObject != id)
                before = entries[before].nextOfObject;
            entries[before].nextOfObject = e.nextOfObject;
        }
        if (link.firstEntry == none)
            link.index = nullptr;
    } else {
        --untracked;
    }
    freeEntries.push_back(id);
}

// The objects keep their links, which no longer match the generation: a
// band over a large world deleted at once visits none of them again.
// The cells and blocks stay, empty, with their storage: the list filled
// again after a bulk delete finds them ready, and the heap is not churned.
void ObjectIndex::clear() {
    ++generation;
    entries.clear();
    freeEntries.clear();
    everywhere.clear();
    for (std::uint32_t block : occupiedBlocks) {
        Block& b = blocks[block];
        for (std::uint32_t cell : b.cells) {
            Cell& c = cells[cell];
            c.members.clear();
            c.yLow = infinity;
            c.yHigh = -infinity;
        }
        b.cells.clear();
        b.yLow = infinity;
        b.yHigh = -infinity;
    }
    occupiedBlocks.clear();
    occupiedCells = 0;
    untracked = 0;
}

// ---- the query ----

void ObjectIndex::collect(const Frustum& volume, std::vector<Found>& found) const {
    // The square column (ix, iz) of side `side` with the heights its members
    // reach, widened by what a member's bounds may reach past it.
    auto columnMayShow = [&](double ix, double iz, double side, double yLow, double yHigh) {
        const double low[3] = {ix * side - cellReach, yLow, iz * side - cellReach};
        const double high[3] = {(ix + 1) * side + cellReach, yHigh, (iz + 1) * side + cellReach};
        return volume.mayBoxShow(low, high);
    };
    const double blockSize = cellSize * blockCells;
    for (std::uint32_t block : occupiedBlocks) {
        const Block& b = blocks[block];
        if (!columnMayShow(b.bx, b.bz, blockSize, b.yLow, b.yHigh))
            continue;
        for (std::uint32_t cell : b.cells) {
            const Cell& c = cells[cell];
            if (!columnMayShow(c.cx, c.cz, cellSize, c.yLow, c.yHigh))
                continue;
            for (std::uint32_t id : c.members)
                found.push_back({entries[id].key, entries[id].object});
        }
    }
    for (std::uint32_t id : everywhere)
        found.push_back({entries[id].key, entries[id].object});
}

// ---- the list ----

void ObjectList::push_back(SceneObject* object) {
    if (!slots.empty() && slots.back().key > std::numeric_limits<std::uint64_t>::max() - keyStep)
        renumber();
    const std::uint64_t key = slots.empty() ? firstKey : slots.back().key + keyStep;
    const std::uint32_t entry = grid.insert(object, key);
    list.push_back(object);
    slots.push_back({key, entry});
}

void ObjectList::push_front(SceneObject* object) {
    if (!slots.empty() && slots.front().key < keyStep)
        renumber();
    const std::uint64_t key = slots.empty() ? firstKey : slots.front().key - keyStep;
    const std::uint32_t entry = grid.insert(object, key);
    list.push_front(object);
    slots.push_front({key, entry});
}

void ObjectList::pop_back() {
    grid.erase(slots.back().entry);
    list.pop_back();
    slots.pop_back();
}

void ObjectList::pop_front() {
    grid.erase(slots.front().entry);
    list.pop_front();
    slots.pop_front();
}

ObjectList::const_iterator ObjectList::insert(const_iterator at, SceneObject* object) {
    const auto place = static_cast<std::size_t>(at - list.begin());
    if (place == list.size()) {
        push_back(object);
    } else if (place == 0) {
        push_front(object);
    } else {
        if (slots[place].key - slots[place - 1].key < 2)
            renumber();
        const std::uint64_t below = slots[place - 1].key, above = slots[place].key;
        const std::uint64_t key = below + (above - below) / 2;
        const std::uint32_t entry = grid.insert(object, key);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(place), object);
        slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(place), Slot{key, entry});
    }
    return list.begin() + static_cast<std::ptrdiff_t>(place);
}

ObjectList::const_iterator ObjectList::erase(const_iterator first, const_iterator last) {
    const auto from = first - list.cbegin(), to = last - list.cbegin();
    for (auto at = from; at < to; ++at)
        grid.erase(slots[static_cast<std::size_t>(at)].entry);
    list.erase(list.begin() + from, list.begin() + to);
    slots.erase(slots.begin() + from, slots.begin() + to);
    return list.begin() + from;
}

void ObjectList::clear() {
    grid.clear();
    list.clear();
    slots.clear();
}

void ObjectList::renumber() {
    for (std::size_t at = 0; at < slots.size(); ++at) {
        slots[at].key = firstKey + at * keyStep;
        grid.rekey(slots[at].entry, slots[at].key);
    }
}

void ObjectList::collect(const Frustum& volume, std::vector<ObjectIndex::Found>& found) const {
    found.clear();
    grid.collect(volume, found);
    auto byKey = [](const ObjectIndex::Found& a, const ObjectIndex::Found& b) {
        return a.key < b.key;
    };
    if (!std::is_sorted(found.begin(), found.end(), byKey))
        std::sort(found.begin(), found.end(), byKey);
}

// Galloping from `from`: a pick asks for its candidates' places in list
// order, so the search costs the log of the gap, not of the list.
std::size_t ObjectList::placeOf(std::uint64_t key, std::size_t from) const {
    std::size_t low = from, high = from, step = 1;
    while (high < slots.size() && slots[high].key < key) {
        low = high + 1;
        high = from + step;
        step *= 2;
    }
    high = std::min(high, slots.size());
    auto found = std::lower_bound(slots.begin() + static_cast<std::ptrdiff_t>(low),
                                  slots.begin() + static_cast<std::ptrdiff_t>(high), key,
                                  [](const Slot& slot, std::uint64_t k) { return slot.key < k; });
    return static_cast<std::size_t>(found - slots.begin());
}

ObjectList::const_iterator ObjectList::find(const SceneObject* object) const {
    if (object != nullptr && grid.files(*object)) {
        std::uint64_t first = std::numeric_limits<std::uint64_t>::max();
        for (std::uint32_t id = object->indexLink.firstEntry; id != ObjectIndex::none;
             id = grid.entry(id).nextOfObject)
            first = std::min(first, grid.entry(id).key);
        return list.begin() + static_cast<std::ptrdiff_t>(placeOf(first));
    }
    // Not filed here: listed only if some entry here is not filed either.
    if (grid.untrackedCount() == 0)
        return list.end();
    return std::find(list.begin(), list.end(), object);
}

bool operator==(const ObjectList& list, const ObjectList::Items& items) {
    return list.items() == items;
}
