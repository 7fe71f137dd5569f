#pragma once

#include <QString>
#include <atomic>

// The binding to the socket library. On this platform the socket calls are part of the C library,
// so loading only marks the binding usable; the checks and their messages stay so that a socket
// used before its library was loaded fails the same way everywhere. One instance is shared by the
// sockets of the process (the owner creates it and hands it to every socket).
class TagWinsock {
public:
    TagWinsock() = default;
    TagWinsock(const TagWinsock&) = delete;
    TagWinsock& operator=(const TagWinsock&) = delete;

    // Raises EWinsockDLLError "Winsock not found" when the library cannot be had.
    void Load();
    void Unload() { loaded_ = false; }
    bool IsLoaded() const { return loaded_; }

    // Checks that `function` can be called: raises "Winsock is not loaded" when the binding is not
    // loaded, "Function <name> not found" when the library lacks it.
    void Require(const char* function) const;

    // Start-up with the requested version (the 16-bit value 257 for 1.1); 0 on success.
    int Startup(quint16 version);
    void Cleanup();

private:
    std::atomic<bool> loaded_{false};
};
