#pragma once

#include <memory>
#include <utility>

// One text of a queue item (a QByteArray or a QString) that takes a single pointer while empty.
// A queue holds tens of thousands of items whose texts are empty most of the time (they are read
// from the queue's lines while the item is worked on), so an empty text costs no more than that
// pointer. Reading an empty text gives an empty value; an empty value assigned frees the text.
template <typename T> class ItemText {
public:
    ItemText() = default;
    ItemText(const T& value) { Set(T(value)); }
    ItemText(T&& value) { Set(std::move(value)); }
    ItemText(const char* value) { Set(T(value)); }
    ItemText(const ItemText& other) : text_(other.text_ ? std::make_unique<T>(*other.text_) : nullptr) {}
    ItemText(ItemText&&) noexcept = default;
    ItemText& operator=(const ItemText& other) {
        if (this != &other)
            Set(T(other.get()));
        return *this;
    }
    ItemText& operator=(ItemText&&) noexcept = default;
    ItemText& operator=(const T& value) {
        Set(T(value));
        return *this;
    }
    ItemText& operator=(T&& value) {
        Set(std::move(value));
        return *this;
    }
    ItemText& operator=(const char* value) {
        Set(T(value));
        return *this;
    }

    const T& get() const { return text_ ? *text_ : Empty(); }
    operator const T&() const { return get(); }

    bool isEmpty() const { return !text_; }
    template <typename A> bool startsWith(const A& prefix) const { return get().startsWith(prefix); }
    auto constData() const { return get().constData(); }

    friend bool operator==(const ItemText& a, const T& b) { return a.get() == b; }
    friend bool operator==(const ItemText& a, const ItemText& b) { return a.get() == b.get(); }
    friend bool operator==(const ItemText& a, const char* b) { return a.get() == b; }

private:
    void Set(T&& value) {
        if (value.isEmpty())
            text_.reset();
        else if (text_)
            *text_ = std::move(value);
        else
            text_ = std::make_unique<T>(std::move(value));
    }
    static const T& Empty() {
        static const T empty;
        return empty;
    }

    std::unique_ptr<T> text_;
};
