/*
 * Implements the address index as one flat open-addressing table with linear probing. Hash folds
 * each byte after WithoutWebScheme, Short halves the result to 32 bits, and Start picks where a
 * probe line begins. Insert takes the first free slot on that line, and Find walks it until a free
 * slot, checking the stored hash before comparing texts through addressOf. The table grows before
 * it passes seven slots in ten taken, and Rehash re-places the slots by their stored hashes, so no
 * address text is reread.
 */
#include "engine/queue/UrlIndex.h"

#include "pages/UrlUtils.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = static_cast<unsigned char>(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        t[std::size_t(c)] = static_cast<unsigned char>(c + 32);
    // Latin-1 capitals (the multiplication sign 0xD7 is not a letter).
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)
            t[std::size_t(c)] = static_cast<unsigned char>(c + 32);
    // The capitals Windows-1252 places in 0x80-0x9F: S caron, OE, Z caron, Y diaeresis.
    t[0x8A] = 0x9A;
    t[0x8C] = 0x9C;
    t[0x8E] = 0x9E;
    t[0x9F] = 0xFF;
    return t;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

} // namespace

unsigned char UrlIndex::Fold(unsigned char c) {
    return kFold[c];
}

std::uint64_t UrlIndex::Hash(QByteArrayView url) {
    // FNV-1a over the folded bytes.
    std::uint64_t h = 14695981039346656037ULL;
    // Hash and EqualIgnoringCase both drop the web scheme and fold case, and they must agree: two
    // addresses that compare equal but hashed apart would be missed by Find.
    for (char c : WithoutWebScheme(url)) {
        h ^= kFold[static_cast<unsigned char>(c)];
        h *= 1099511628211ULL;
    }
    return h;
}

bool UrlIndex::EqualIgnoringCase(QByteArrayView a, QByteArrayView b) {
    a = WithoutWebScheme(a);
    b = WithoutWebScheme(b);
    // Folding maps one byte to one byte, so addresses that are equal ignoring case always have the
    // same length.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (kFold[static_cast<unsigned char>(a[i])] != kFold[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

void UrlIndex::Clear() {
    // Swapping with an empty vector gives the memory back, which clear() would keep; with no
    // slots, Find returns -1 at once and the next Insert starts a 16-slot table.
    std::vector<Slot>().swap(slots_);
    size_ = 0;
}

std::size_t UrlIndex::Start(std::uint32_t hash) const {
    // Every bit of the hash mixed into the low ones that pick the slot.
    std::uint64_t h = hash;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 31;
    // The size is a power of two, so the mask acts as a modulo: with 16 slots, only the low four
    // bits pick the slot.
    return std::size_t(h) & (slots_.size() - 1);
}

UrlIndex::Slot& UrlIndex::FreeSlotFor(std::uint32_t hash) {
    std::size_t i = Start(hash);
    // This always ends, because Fits keeps at least three slots in ten free.
    while (slots_[i].number >= 0)
        i = (i + 1) & (slots_.size() - 1);
    return slots_[i];
}

void UrlIndex::Rehash(std::size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    for (const Slot& slot : old)
        if (slot.number >= 0)
            FreeSlotFor(slot.hash) = slot;
}

bool UrlIndex::Fits(std::size_t count, std::size_t capacity) {
    // At most seven slots in ten taken, so that a probe meets a free slot soon.
    return count * 10 <= capacity * 7;
}

void UrlIndex::Reserve(std::size_t count) {
    // Reserve only grows the table and never shrinks it.
    std::size_t capacity = std::max<std::size_t>(slots_.size(), 16);
    while (!Fits(count, capacity))
        capacity *= 2;
    if (capacity > slots_.size())
        Rehash(capacity);
}

void UrlIndex::Insert(QByteArrayView url, int number) {
    // The table grows before the slot is taken. Insert does not look for an equal address already
    // held.
    if (!Fits(size_ + 1, slots_.size()))
        Rehash(std::max<std::size_t>(slots_.size() * 2, 16));
    const std::uint32_t hash = Short(Hash(url));
    FreeSlotFor(hash) = {hash, number};
    ++size_;
}

int UrlIndex::Find(QByteArrayView url, const AddressOf& addressOf, int known) const {
    if (slots_.empty())
        return -1;
    const std::uint32_t hash = Short(Hash(url));
    // The probe line ends at the first free slot, since nothing is ever removed from the line.
    for (std::size_t i = Start(hash); slots_[i].number >= 0; i = (i + 1) & (slots_.size() - 1)) {
        if (slots_[i].hash == hash &&
            (slots_[i].number == known || EqualIgnoringCase(addressOf(slots_[i].number), url)))
            return slots_[i].number;
    }
    return -1;
}
