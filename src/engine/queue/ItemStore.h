#pragma once

#include "engine/queue/TTKQItem.h"

#include <cstddef>
#include <memory>
#include <vector>

// The items of a queue, in queue order, each in place for the queue's whole life (the queue hands
// out pointers to them). Held in blocks of a fixed number of items: a queue of tens of thousands
// costs its items' own size and one partly used block, without an allocation per item.
class ItemStore {
public:
    std::size_t size() const { return size_; }

    TTKQItem& operator[](std::size_t n) { return blocks_[n / kBlock][n % kBlock]; }
    const TTKQItem& operator[](std::size_t n) const { return blocks_[n / kBlock][n % kBlock]; }

    TTKQItem& emplace_back(TTKQItem&& item) {
        Grow(size_ + 1);
        TTKQItem& placed = (*this)[size_++];
        placed = std::move(item);
        return placed;
    }
    // Adds items not yet made (as the item class makes them) up to `count`.
    void resize(std::size_t count) {
        Grow(count);
        size_ = count;
    }
    void clear() {
        blocks_.clear();
        size_ = 0;
    }
    void swap(ItemStore& other) noexcept {
        blocks_.swap(other.blocks_);
        std::swap(size_, other.size_);
    }

    template <typename F> void ForEach(F&& f) {
        for (std::size_t n = 0; n < size_; ++n)
            f((*this)[n]);
    }

private:
    static constexpr std::size_t kBlock = 1024;

    void Grow(std::size_t count) {
        while (blocks_.size() * kBlock < count)
            blocks_.push_back(std::make_unique<TTKQItem[]>(kBlock));
    }

    std::vector<std::unique_ptr<TTKQItem[]>> blocks_;
    std::size_t size_ = 0;
};
