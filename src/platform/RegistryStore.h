#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <optional>

// The store of preferences, kept in one text file in the registry export format. It keeps the
// semantics the program relies on: values enumerate in the order they were first written, integer
// (DWORD) and text values keep their types, key and value names compare without case, every
// change is written at once and atomically, and a change made to the file by another process or
// by hand is seen at the next read.
//
// Keys are paths below HKEY_CURRENT_USER written with backslashes, for example
// "\Software\Quenby\Tarvik\Settings" (the leading backslash is optional).
// Thread-safe: every member takes the store's lock.
class RegistryStore {
public:
    struct Value {
        enum class Type { String, Dword, Other };
        QString name;
        Type type = Type::String;
        QString text;      // String values
        quint32 dword = 0; // Dword values
        QString raw;       // Other types: the value's data as written in the file ("hex:..."), kept as is
    };

    explicit RegistryStore(QString filePath);

    const QString& filePath() const { return filePath_; }

    bool keyExists(const QString& key) const;
    std::optional<Value> value(const QString& key, const QString& name) const;
    QList<Value> values(const QString& key) const;
    QStringList valueNames(const QString& key) const;
    QStringList subKeys(const QString& key) const;

    // Writing creates the key and its parents when missing. Returns false when the file could
    // not be written (the change is then kept in memory only).
    bool setString(const QString& key, const QString& name, const QString& text);
    bool setDword(const QString& key, const QString& name, quint32 value);
    bool deleteValue(const QString& key, const QString& name);
    // Deletes the key with all its values and sub-keys.
    bool deleteKey(const QString& key);

    // Merges a registry export text ("REGEDIT4" or "Windows Registry Editor Version 5.00"):
    // "[key]" sections, "name"=... and @=... values, "[-key]" and "name"=- deletions.
    // Returns false when the text is not such a file; nothing is changed then.
    bool importText(const QByteArray& text);
    bool importFile(const QString& path);
    QByteArray exportText() const;

private:
    struct Key {
        QString path; // normalised: no leading or trailing backslash
        QList<Value> values;
    };
    void reloadIfChanged() const;
    bool parseInto(const QByteArray& text, QList<Key>& keys) const;
    bool setValue(const QString& key, const Value& value);
    bool saveLocked();
    QByteArray serializeLocked() const;
    const Key* findKey(const QString& path) const;
    Key& makeKey(const QString& path);

    QString filePath_;
    mutable QMutex mutex_;
    mutable QList<Key> keys_; // in order of creation
    mutable qint64 loadedSize_ = -1;
    mutable qint64 loadedMtime_ = -1;
    mutable qint64 loadedInode_ = -1;
    // When the content was last read or written (ns since the epoch), and that content: an
    // unchanged size, time and inode prove nothing while the file's time is that recent.
    mutable qint64 loadedAt_ = -1;
    mutable QByteArray loadedBytes_;
    mutable bool damaged_ = false;
};
