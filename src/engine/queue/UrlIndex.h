#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <vector>

// The addresses of a queue, for duplicate detection: addresses are equal when they differ only
// in letter case (Windows-1252 letters, as the user's locale compares them) or in their web
// scheme ("http://h/x" and "https://h/x" are one document, saved in one file). The index keeps
// only a hash and the item number of each address; the texts stay in the queue's lines and are
// compared through `addressOf` when hashes meet.
class UrlIndex {
public:
    using AddressOf = std::function<QByteArrayView(int number)>;

    void Clear();
    void Reserve(std::size_t count);
    void Insert(QByteArrayView url, int number);
    // The number of an item whose address equals `url` ignoring case, or -1. `known`, when
    // given, is a number whose own address is `url`: met on the probe line, it is taken without
    // asking for its address (an index holds each address once).
    int Find(QByteArrayView url, const AddressOf& addressOf, int known = -1) const;
    std::size_t Size() const { return size_; }

    static std::uint64_t Hash(QByteArrayView url);
    static bool EqualIgnoringCase(QByteArrayView a, QByteArrayView b);
    // The lower-case form of a Windows-1252 byte.
    static unsigned char Fold(unsigned char c);

private:
    // One flat table probed in a line: a large queue's index costs a few bytes per address,
    // without an allocation each.
    // Eight bytes a slot: half of the address's hash is plenty to tell addresses apart before
    // their texts are compared.
    struct Slot {
        std::uint32_t hash = 0;
        std::int32_t number = -1; // -1: free
    };
    static std::uint32_t Short(std::uint64_t hash) { return std::uint32_t(hash ^ (hash >> 32)); }
    // The first free slot on the probe line of `hash`; the table has one.
    Slot& FreeSlotFor(std::uint32_t hash);
    // Whether `count` addresses fit in a table of `capacity` slots.
    static bool Fits(std::size_t count, std::size_t capacity);
    void Rehash(std::size_t capacity);
    std::size_t Start(std::uint32_t hash) const;

    std::vector<Slot> slots_; // a power of two in size, or empty
    std::size_t size_ = 0;
};
