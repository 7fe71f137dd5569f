#pragma once

#include <QString>
#include <QStringList>

class RegistryStore;

// A recent list: texts newest first, at most Maximum() of them, stored as the values "F0", "F1"...
// of one sub-key of the product key. Loading takes the values in the store's order and does not
// read their names.
class TMRUFileList {
public:
    TMRUFileList(RegistryStore& store, QString subKey, int maximum);

    const QStringList& Items() const { return items_; }
    int Maximum() const { return maximum_; }
    // Lowering the maximum drops the oldest entries beyond it.
    void SetMaximum(int maximum);
    // A listed text moves to the top; a new one goes on top and the oldest beyond the maximum go.
    void Add(const QString& text);
    void Remove(const QString& text);
    // Erases the sub-key and writes one value per entry.
    void Save() const;
    void Load();

private:
    void Trim();

    RegistryStore& store_;
    QString key_;
    int maximum_;
    QStringList items_;
};
