#pragma once

#include <QLatin1String>
#include <QString>

// The file type group of a queue item ("HTML", "Images", ...). A run knows a handful of groups
// and a queue tens of thousands of items: each name is kept once for the program's life, and an
// item holds a pointer to it instead of a string of its own.
class FileTypeName {
public:
    FileTypeName() = default;
    FileTypeName(const QString& name) : name_(Intern(name)) {}
    FileTypeName(const char* name) : name_(Intern(QLatin1String(name))) {}
    // A name as the queue file holds it (Windows-1252 bytes, which are Latin-1 here).
    explicit FileTypeName(QLatin1String name) : name_(Intern(name)) {}

    const QString& get() const { return *name_; }
    operator const QString&() const { return *name_; }
    bool isEmpty() const { return name_->isEmpty(); }
    QByteArray toLatin1() const { return name_->toLatin1(); }

    friend bool operator==(const FileTypeName& a, const FileTypeName& b) { return a.name_ == b.name_; }
    friend bool operator==(const FileTypeName& a, const QString& b) { return *a.name_ == b; }
    friend bool operator==(const FileTypeName& a, QLatin1String b) { return *a.name_ == b; }
    friend bool operator==(const FileTypeName& a, const char* b) { return *a.name_ == QLatin1String(b); }

private:
    // The one kept copy of `name`.
    static const QString* Intern(const QString& name);
    static const QString* Intern(QLatin1String name);
    static const QString* Empty() {
        static const QString* const empty = Intern(QString());
        return empty;
    }

    const QString* name_ = Empty();
};
