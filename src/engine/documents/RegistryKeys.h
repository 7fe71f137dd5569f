/*
 * Holds the key paths of the settings store, each nested under the product key and each starting
 * with a backslash, and the program's version text.
 */
#pragma once

// Keys of the settings store (below HKEY_CURRENT_USER).
inline constexpr const char* kRegProductKey = "\\Software\\Quenby\\Tarvik";
inline constexpr const char* kRegSettingsKey = "\\Software\\Quenby\\Tarvik\\Settings";
inline constexpr const char* kRegFormTarvikKey = "\\Software\\Quenby\\Tarvik\\Settings\\FormTarvik";
inline constexpr const char* kRegFileTypesKey = "\\Software\\Quenby\\Tarvik\\File Types";
inline constexpr const char* kProgramVersion = "2.50";
