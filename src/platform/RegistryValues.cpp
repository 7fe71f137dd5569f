/*
 * Typed helpers over RegistryStore: each read overload fetches one value and converts it to its
 * default's type, falling back to that default, and each write overload picks the stored type from
 * its argument's type, so a value written by one overload reads back through the matching one.
 */
#include "platform/RegistryValues.h"

int ReadRegValue(const RegistryStore& store, const QString& key, const QString& name, int def) {
    const auto v = store.value(key, name);
    if (!v)
        return def;
    // A DWORD above INT_MAX comes back negative: -1 written as an int is stored as 4294967295 and
    // read here as -1 again.
    if (v->type == RegistryStore::Value::Type::Dword)
        return static_cast<int>(v->dword);
    if (v->type == RegistryStore::Value::Type::String) {
        bool ok = false;
        // Text counts only when it holds a whole decimal number after trimming: " 42 " gives 42,
        // "4x" gives the default.
        const int n = v->text.trimmed().toInt(&ok);
        return ok ? n : def;
    }
    return def;
}

bool ReadRegValue(const RegistryStore& store, const QString& key, const QString& name, bool def) {
    // Any non-zero number is true; a text such as "yes" is not a number, so the default is
    // returned.
    return ReadRegValue(store, key, name, def ? 1 : 0) != 0;
}

double ReadRegValue(const RegistryStore& store, const QString& key, const QString& name, double def) {
    const auto v = store.value(key, name);
    if (!v)
        return def;
    if (v->type == RegistryStore::Value::Type::Dword)
        return static_cast<int>(v->dword);
    bool ok = false;
    const double d = v->text.trimmed().toDouble(&ok);
    return ok ? d : def;
}

QString ReadRegValue(const RegistryStore& store, const QString& key, const QString& name,
                     const QString& def) {
    const auto v = store.value(key, name);
    if (!v)
        return def;
    if (v->type == RegistryStore::Value::Type::String)
        return v->text;
    // Numbers are shown unsigned here, so a DWORD written as -1 reads as "4294967295".
    if (v->type == RegistryStore::Value::Type::Dword)
        return QString::number(v->dword);
    return def;
}

QString ReadRegValue(const RegistryStore& store, const QString& key, const QString& name, const char* def) {
    return ReadRegValue(store, key, name, QString::fromUtf8(def));
}

bool WriteRegValue(RegistryStore& store, const QString& key, const QString& name, int value) {
    return store.setDword(key, name, static_cast<quint32>(value));
}

bool WriteRegValue(RegistryStore& store, const QString& key, const QString& name, bool value) {
    return store.setDword(key, name, value ? 1u : 0u);
}

bool WriteRegValue(RegistryStore& store, const QString& key, const QString& name, double value) {
    // Seventeen significant digits make the text parse back to the same double: 0.1 is stored as
    // "0.10000000000000001".
    return store.setString(key, name, QString::number(value, 'g', 17));
}

bool WriteRegValue(RegistryStore& store, const QString& key, const QString& name, const QString& value) {
    return store.setString(key, name, value);
}

bool WriteRegValue(RegistryStore& store, const QString& key, const QString& name, const char* value) {
    return store.setString(key, name, QString::fromUtf8(value));
}
