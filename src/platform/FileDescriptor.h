#pragma once

#include <QtGlobal>

// Writes all of `data` at `offset` of the open file `fd`, going on after short writes and
// interruptions. False when the file took less (a full disk, say).
bool WriteAllAt(int fd, const char* data, qint64 size, qint64 offset);

// Reads all `size` bytes at `offset` of the open file `fd`, going on after short reads and
// interruptions. False when the file ends first or cannot be read.
bool ReadAllAt(int fd, char* data, qint64 size, qint64 offset);
