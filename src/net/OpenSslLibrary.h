#pragma once

#include <QString>

// OpenSSL is loaded on the first secure connection, not when the program starts: most copies
// fetch plain http, and libssl with libcrypto costs well over a megabyte of memory in every run
// that never meets https.
//
// OpenSslLibrary.cpp defines every OpenSSL function this component calls; each one finds the
// real function on its first call. Without the library, the functions fail as OpenSSL's own do
// (null, -1), and Available() tells the secure layer to refuse the connection with its reason.
class OpenSslLibrary {
public:
    // Loads the library on the first call; whether it could be.
    static bool Available();
    // Why it could not be loaded ("" when it could).
    static QString LoadError();
    // The library's function `name` (from libssl or the libcrypto it brings), or null.
    static void* Symbol(const char* name);
};
