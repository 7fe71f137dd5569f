/*
 * Keeps the summary levels in step with the bitmap. Insert marks summary bits upward only while a
 * word turns from empty to nonempty, and Erase clears upward only while a word becomes empty.
 * First and NextFrom walk the summaries down to the lowest member. Reserve rebuilds every summary
 * when the capacity grows, so each level stays sized for capacity_.
 */
#include "engine/queue/ItemNumberSet.h"

#include <bit>

void ItemNumberSet::Reserve(std::int64_t count) {
    if (count <= capacity_)
        return;
    // Capacity doubles from 64, so a request for 100 gives 128 and a request for 5000 gives 8192.
    std::int64_t wanted = capacity_ == 0 ? 64 : capacity_;
    while (wanted < count)
        wanted *= 2;
    // Rebuild the summary levels for the new size; the number bitmap only grows.
    std::vector<std::vector<std::uint64_t>> levels;
    std::int64_t words = (wanted + 63) / 64;
    levels.emplace_back(std::size_t(words), 0);
    if (!levels_.empty())
        std::copy(levels_[0].begin(), levels_[0].end(), levels[0].begin());
    // Each pass builds one summary level from the one below, until a level of a single word
    // remains; 8192 numbers give levels of 128 words, then 2, then 1.
    while (words > 1) {
        const std::int64_t upper = (words + 63) / 64;
        std::vector<std::uint64_t> level(std::size_t(upper), 0);
        const std::vector<std::uint64_t>& below = levels.back();
        for (std::int64_t w = 0; w < words; ++w)
            if (below[std::size_t(w)] != 0)
                level[std::size_t(w / 64)] |= std::uint64_t(1) << (w % 64);
        levels.push_back(std::move(level));
        words = upper;
    }
    levels_ = std::move(levels);
    capacity_ = wanted;
}

void ItemNumberSet::Insert(std::int64_t number) {
    if (number < 0)
        return;
    Reserve(number + 1);
    std::int64_t bit = number;
    for (auto& level : levels_) {
        std::uint64_t& word = level[std::size_t(bit / 64)];
        const bool wasEmpty = word == 0;
        word |= std::uint64_t(1) << (bit % 64);
        if (!wasEmpty)
            break; // the levels above already know this word holds members
        bit /= 64;
    }
}

void ItemNumberSet::Erase(std::int64_t number) {
    if (number < 0 || number >= capacity_)
        return;
    std::int64_t bit = number;
    for (auto& level : levels_) {
        std::uint64_t& word = level[std::size_t(bit / 64)];
        word &= ~(std::uint64_t(1) << (bit % 64));
        if (word != 0)
            break; // the word still holds members, so the levels above stay as they are
        bit /= 64;
    }
}

bool ItemNumberSet::Contains(std::int64_t number) const {
    if (number < 0 || number >= capacity_)
        return false;
    return (levels_[0][std::size_t(number / 64)] >> (number % 64)) & 1;
}

std::int64_t ItemNumberSet::First() const {
    if (Empty())
        return -1;
    std::int64_t word = 0;
    // Starting from the single top word, each level's lowest set bit picks the word to read on the
    // level below.
    for (std::size_t k = levels_.size(); k-- > 0;) {
        const std::uint64_t bits = levels_[k][std::size_t(word)];
        word = word * 64 + std::countr_zero(bits);
    }
    return word;
}

std::int64_t ItemNumberSet::NextFrom(std::int64_t from) const {
    if (from < 0)
        from = 0;
    if (from >= capacity_)
        return -1;
    // Climb while the rest of the current word is empty, then descend along first members.
    std::int64_t bit = from;
    std::size_t k = 0;
    for (;;) {
        const std::vector<std::uint64_t>& level = levels_[k];
        const std::int64_t index = bit / 64;
        // Masks off the bits below `bit`; when none remain, the climb checks the next word's bit
        // on the level above.
        const std::uint64_t rest = level[std::size_t(index)] & (~std::uint64_t(0) << (bit % 64));
        if (rest != 0) {
            std::int64_t found = index * 64 + std::countr_zero(rest);
            while (k-- > 0)
                found = found * 64 + std::countr_zero(levels_[k][std::size_t(found)]);
            return found;
        }
        // There is no member after `from` once the top is reached or this level has no word left.
        if (k + 1 == levels_.size() || index + 1 >= std::int64_t(level.size()))
            return -1;
        bit = index + 1;
        ++k;
    }
}

void ItemNumberSet::Clear() {
    levels_.clear();
    capacity_ = 0;
}
