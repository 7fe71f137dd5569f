#pragma once

#include <cstdint>
#include <vector>

// A set of item numbers (0, 1, 2, ...) that answers "the smallest member" in a few steps
// whatever its size: a bitmap with summary levels above it, each bit of a level telling whether
// the 64-bit word below it holds any member. Adding, removing and finding the first member
// touch one word per level (four levels cover 16 million items).
class ItemNumberSet {
public:
    // Makes room for numbers below `count`; never shrinks.
    void Reserve(std::int64_t count);
    void Insert(std::int64_t number);
    void Erase(std::int64_t number);
    void Assign(std::int64_t number, bool member) { member ? Insert(number) : Erase(number); }
    bool Contains(std::int64_t number) const;
    // The smallest member, or -1 when the set is empty.
    std::int64_t First() const;
    // The smallest member at or after `from`, or -1.
    std::int64_t NextFrom(std::int64_t from) const;
    bool Empty() const { return levels_.empty() || levels_.back().empty() || levels_.back()[0] == 0; }
    void Clear();

private:
    // levels_[0] is the bitmap of numbers; levels_[k + 1] has one bit per word of levels_[k].
    // The top level is a single word.
    std::vector<std::vector<std::uint64_t>> levels_;
    std::int64_t capacity_ = 0;
};
