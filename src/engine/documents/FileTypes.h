#pragma once

#include "pages/FileTypeGroups.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class RegistryStore;

// File type groups in the settings store: one string value per group under the "File Types"
// key, its data the group's extensions each with its dot and a ";" (".gif;.jpg;.jpeg;").
// The groups' order is the order of the values in the store.
QStringList GetGroupNames(const RegistryStore& store);
QStringList GetGroupExtensions(const RegistryStore& store);
// Writes a group; a trailing ";" is added when missing.
void SetGroup(RegistryStore& store, const QString& name, const QString& extensions);
// Removes the first occurrence of `extension` together with the character after it.
void RemoveExtension(RegistryStore& store, const QString& group, const QString& extension);
void DeleteGroup(RegistryStore& store, const QString& name);

// The groups as they are stored now, for classifying many addresses at once.
FileTypeGroups LoadFileTypeGroups(const RegistryStore& store);
// The group of an address under the stored groups (empty: none, a resource).
QString FileTypeOfURL(const RegistryStore& store, const QByteArray& url);
