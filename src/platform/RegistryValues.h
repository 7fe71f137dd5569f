#pragma once

#include "platform/RegistryStore.h"

// Reads a value with the type of the default: the default when the key or the value is missing or
// its data cannot be read as that type. Integers and flags are DWORD values; texts are strings;
// floating-point values are stored as text.
int ReadRegValue(const RegistryStore& store, const QString& key, const QString& name, int def);
bool ReadRegValue(const RegistryStore& store, const QString& key, const QString& name, bool def);
double ReadRegValue(const RegistryStore& store, const QString& key, const QString& name, double def);
QString ReadRegValue(const RegistryStore& store, const QString& key, const QString& name, const QString& def);
QString ReadRegValue(const RegistryStore& store, const QString& key, const QString& name, const char* def);

// Writes a value, creating the key when missing, with the type that matches the value's type.
bool WriteRegValue(RegistryStore& store, const QString& key, const QString& name, int value);
bool WriteRegValue(RegistryStore& store, const QString& key, const QString& name, bool value);
bool WriteRegValue(RegistryStore& store, const QString& key, const QString& name, double value);
bool WriteRegValue(RegistryStore& store, const QString& key, const QString& name, const QString& value);
bool WriteRegValue(RegistryStore& store, const QString& key, const QString& name, const char* value);
