/*
 * Keeps a list of texts, newest first and capped at a maximum, and mirrors it to one registry
 * sub-key. Add, Remove and SetMaximum change only the list in memory: Save writes it out and Load
 * replaces it with the sub-key's values.
 */
#include "ui/main/TMRUFileList.h"

#include "engine/documents/RegistryKeys.h"
#include "platform/RegistryStore.h"

TMRUFileList::TMRUFileList(RegistryStore& store, QString subKey, int maximum)
    : store_(store), key_(QLatin1String(kRegProductKey) + "\\" + subKey), maximum_(qMax(0, maximum)) {}

void TMRUFileList::SetMaximum(int maximum) {
    maximum_ = qMax(0, maximum);
    Trim();
}

void TMRUFileList::Add(const QString& text) {
    // Paths and addresses in lists compare without letter case.
    for (int i = 0; i < items_.size(); ++i) {
        if (items_[i].compare(text, Qt::CaseInsensitive) == 0) {
            items_.move(i, 0);
            items_[0] = text;
            return;
        }
    }
    items_.prepend(text);
    Trim();
}

void TMRUFileList::Remove(const QString& text) {
    for (int i = 0; i < items_.size(); ++i) {
        if (items_[i].compare(text, Qt::CaseInsensitive) == 0) {
            items_.removeAt(i);
            return;
        }
    }
}

void TMRUFileList::Save() const {
    // Deleting first drops values beyond the new end, such as "F3" left over when only two entries
    // are saved.
    store_.deleteKey(key_);
    for (int i = 0; i < items_.size(); ++i)
        store_.setString(key_, "F" + QString::number(i), items_[i]);
}

void TMRUFileList::Load() {
    items_.clear();
    for (const RegistryStore::Value& v : store_.values(key_))
        items_.append(v.text);
}

void TMRUFileList::Trim() {
    while (items_.size() > maximum_)
        items_.removeLast();
}
