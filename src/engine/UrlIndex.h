#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <unordered_map>

// The addresses of a queue, for duplicate detection: addresses are equal when they differ only
// in letter case (Windows-1252 letters, as the user's locale compares them). The index keeps
// only a hash and the item number of each address; the texts stay in the queue's lines and are
// compared through `addressOf` when hashes meet.
class UrlIndex {
public:
    using AddressOf = std::function<const QByteArray&(int number)>;

    void Clear() { map_.clear(); }
    void Reserve(std::size_t count) { map_.reserve(count); }
    void Insert(const QByteArray& url, int number) { map_.emplace(Hash(url), number); }
    // The number of an item whose address equals `url` ignoring case, or -1.
    int Find(const QByteArray& url, const AddressOf& addressOf) const;
    std::size_t Size() const { return map_.size(); }

    static std::uint64_t Hash(const QByteArray& url);
    static bool EqualIgnoringCase(const QByteArray& a, const QByteArray& b);
    // The lower-case form of a Windows-1252 byte.
    static unsigned char Fold(unsigned char c);

private:
    std::unordered_multimap<std::uint64_t, int> map_;
};
