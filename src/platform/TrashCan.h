#pragma once

#include <QString>

// The desktop's trash, where deleted task files go so that the user can bring them back.
class TrashCan {
public:
    // Moves a file to the trash. False (and the file left where it was) when that failed; then
    // `error` holds a message.
    static bool MoveToTrash(const QString& path, QString* error = nullptr);
};
