#pragma once

#include <QString>

#include <optional>

// Free system resources as the status strip's gauge shows them. Linux keeps no separate user or
// graphics heaps: the share of memory still available (MemAvailable of MemTotal) stands for
// all three figures.
struct SystemResources {
    int System = 100;
    int User = 100;
    int Graphics = 100;

    // The figures from a /proc/meminfo text; none when it lacks the two values.
    static std::optional<SystemResources> FromMeminfo(const QByteArray& text);
    // The figures of this system now; none where the system does not report them.
    static std::optional<SystemResources> Read(const QString& meminfoPath = QStringLiteral("/proc/meminfo"));
};
