#pragma once

// Time and memory figures of a benchmark.

#include <chrono>
#include <fstream>
#include <string>

using BenchTimer = std::chrono::steady_clock;

inline double Ms(BenchTimer::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A figure of /proc/self/status in MB ("VmRSS", "VmHWM").
inline double StatusMB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0;
}
