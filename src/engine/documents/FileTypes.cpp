/*
 * Reads and writes file type groups as string values under one settings key, ignoring values of
 * other types. GetGroupNames and GetGroupExtensions filter the same way, so index n of each list
 * describes the same group, which LoadFileTypeGroups relies on.
 */
#include "engine/documents/FileTypes.h"

#include "engine/documents/RegistryKeys.h"
#include "platform/RegistryStore.h"

namespace {
const QString kKey = QString::fromLatin1(kRegFileTypesKey);
}

QStringList GetGroupNames(const RegistryStore& store) {
    QStringList names;
    for (const RegistryStore::Value& v : store.values(kKey))
        if (v.type == RegistryStore::Value::Type::String)
            names.append(v.name);
    return names;
}

QStringList GetGroupExtensions(const RegistryStore& store) {
    QStringList data;
    for (const RegistryStore::Value& v : store.values(kKey))
        if (v.type == RegistryStore::Value::Type::String)
            data.append(v.text);
    return data;
}

void SetGroup(RegistryStore& store, const QString& name, const QString& extensions) {
    QString data = extensions;
    // Example: ".gif;.jpg" is stored as ".gif;.jpg;", and ".gif;" is stored unchanged.
    if (!data.endsWith(';'))
        data += ';';
    store.setString(kKey, name, data);
}

void RemoveExtension(RegistryStore& store, const QString& group, const QString& extension) {
    const auto v = store.value(kKey, group);
    if (!v || v->type != RegistryStore::Value::Type::String || extension.isEmpty())
        return;
    QString data = v->text;
    const qsizetype at = data.indexOf(extension);
    if (at < 0)
        return;
    // The extra character is the ";" that follows the extension: removing ".jpg" from ".gif;.jpg;"
    // finds it at 5 and deletes five characters, leaving ".gif;".
    data.remove(at, extension.size() + 1);
    store.setString(kKey, v->name, data);
}

void DeleteGroup(RegistryStore& store, const QString& name) {
    store.deleteValue(kKey, name);
}

FileTypeGroups LoadFileTypeGroups(const RegistryStore& store) {
    return FileTypeGroups(GetGroupNames(store), GetGroupExtensions(store));
}

// Loads every group again on each call; classifying many addresses calls for one
// LoadFileTypeGroups instead.
QString FileTypeOfURL(const RegistryStore& store, const QByteArray& url) {
    return LoadFileTypeGroups(store).OfURL(url);
}
