#include "engine/documents/FileTypeName.h"

#include <deque>
#include <mutex>

namespace {

// Names are never let go: there are only as many as the user's file type groups, and items of
// any queue may point at them at any time.
template <typename Name> const QString* Kept(const Name& name) {
    static std::mutex mutex;
    static std::deque<QString> names{QString()};
    std::lock_guard lock(mutex);
    for (const QString& known : names)
        if (known == name)
            return &known;
    return &names.emplace_back(name);
}

} // namespace

const QString* FileTypeName::Intern(const QString& name) {
    return Kept(name);
}

const QString* FileTypeName::Intern(QLatin1String name) {
    return Kept(name);
}
