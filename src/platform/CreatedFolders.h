#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

// The folders this program has made during its run. A folder made here was empty when it was
// made, and only this program's transfers have written in it since: what another run may have
// left behind (a partial file, say) cannot be there, so looking for it can be skipped.
//
// Only the top of each tree made is kept: a fresh run into a new copy folder keeps one or two
// entries however many folders it makes. Used from every transfer thread at once.
class CreatedFolders {
public:
    // Makes `folder` and whichever of its parents are missing, keeping the topmost one made.
    // False when the folder cannot be made.
    bool MakePath(const QString& folder);
    // True when `folder` is one made here or lies within one.
    bool Contains(const QString& folder) const;

private:
    // A long run into many existing trees stops keeping new ones here: their folders are then
    // only looked into as any other, which costs a check, never a wrong answer.
    static constexpr int kMostKept = 256;

    mutable std::mutex mutex_;
    QStringList tops_;
};
