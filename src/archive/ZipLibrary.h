#pragma once

// The zip library is loaded the first time an archive is opened, not when the program starts:
// most tasks save into folders, and the library brings its compression and encryption
// libraries with it (well over a megabyte of memory for a run that never packs a file).
//
// ZipLibrary.cpp defines every zip_* function this component calls; each one finds the real
// function on its first call. Without the library, the functions fail as libzip's own do
// (null, -1, an error code), so that opening an archive reports an error instead of crashing.
class ZipLibrary {
public:
    // The library's function `name`, or null.
    static void* Symbol(const char* name);
};
