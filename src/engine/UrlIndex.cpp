/*
 * Finds URLs case-insensitively. map_ holds indexes under a 64-bit hash of the folded URL, and
 * Find walks every index sharing that hash, compares the address `addressOf` gives for it with the
 * URL after folding, and returns the first match or -1. Folding lowers ASCII capitals, Latin-1
 * capitals and the Windows-1252 capitals listed in the table.
 */
#include "engine/UrlIndex.h"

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

std::uint64_t UrlIndex::Hash(const QByteArray& url) {
    // FNV-1a over the folded bytes.
    std::uint64_t h = 14695981039346656037ULL;
    for (char c : url) {
        h ^= kFold[static_cast<unsigned char>(c)];
        h *= 1099511628211ULL;
    }
    return h;
}

bool UrlIndex::EqualIgnoringCase(const QByteArray& a, const QByteArray& b) {
    // Folding maps byte to byte, so URLs of different lengths can never be equal.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (kFold[static_cast<unsigned char>(a[i])] != kFold[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

int UrlIndex::Find(const QByteArray& url, const AddressOf& addressOf) const {
    const auto [from, to] = map_.equal_range(Hash(url));
    // Different URLs may share a hash; the comparison picks out the one actually asked for.
    for (auto it = from; it != to; ++it)
        if (EqualIgnoringCase(addressOf(it->second), url))
            return it->second;
    return -1;
}
