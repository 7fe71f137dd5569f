#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// INI-style documents (tasks, profiles). Sections and keys keep the order in which they were
// first written and compare without regard to letter case; values are bytes, never decoded.
// Values read back are cut at 2047 bytes, the limit of the original file reader.
class IniFile {
public:
    static constexpr qsizetype kValueLimit = 2047;

    IniFile() = default;
    // Reads `path` at once; a missing file gives an empty document.
    explicit IniFile(const QString& path);

    const QString& path() const { return path_; }
    void setPath(const QString& path) { path_ = path; }

    // Reads the file named by path(). Returns false when it exists but cannot be read or is not
    // an INI text (binary content); the document is then empty and the file counts as damaged.
    bool load();
    // Writes the document atomically. A damaged file read earlier is first kept as "*.bak".
    bool save(QString* error = nullptr);

    bool exists() const { return exists_; }
    bool damaged() const { return damaged_; }

    void parse(const QByteArray& text);
    QByteArray serialize() const;

    bool hasSection(const QByteArray& section) const;
    bool hasKey(const QByteArray& section, const QByteArray& key) const;
    QList<QByteArray> sections() const;
    QList<QByteArray> keys(const QByteArray& section) const;

    QByteArray readString(const QByteArray& section, const QByteArray& key, const QByteArray& def = {}) const;
    // A value that is not a decimal integer gives the default.
    int readInteger(const QByteArray& section, const QByteArray& key, int def) const;
    qint64 readInt64(const QByteArray& section, const QByteArray& key, qint64 def) const;
    bool readBool(const QByteArray& section, const QByteArray& key, bool def) const;

    void writeString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    void writeInteger(const QByteArray& section, const QByteArray& key, qint64 value);
    void writeBool(const QByteArray& section, const QByteArray& key, bool value);
    void eraseSection(const QByteArray& section);
    void deleteKey(const QByteArray& section, const QByteArray& key);

private:
    struct Entry {
        QByteArray key;
        QByteArray value;
    };
    struct Section {
        QByteArray name;
        QList<Entry> entries;
    };
    const Section* findSection(const QByteArray& name) const;
    Section& sectionForWrite(const QByteArray& name);
    const Entry* findEntry(const QByteArray& section, const QByteArray& key) const;

    QString path_;
    QList<Section> sections_;
    bool exists_ = false;
    bool damaged_ = false;
};
