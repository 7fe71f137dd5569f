/*
 * Keeps a per-user tree of registry keys and values in a text file written in the registry export
 * format, and serves reads from a parsed copy in keys_. Each public call takes the object's mutex
 * and first calls reloadIfChanged. That call re-reads the file only when its size, time or inode
 * changed, or when its time was too recent to trust, and it re-parses only when the bytes differ.
 * Each change also takes WriteLock on a file beside the store, reloads, edits keys_ and writes the
 * whole file back through saveLocked. saveLocked records the written file's identity so the next
 * reload can skip it. Keys are flat paths below HKEY_CURRENT_USER, compared without regard to
 * case, and every parent of a key is kept as a key of its own.
 */
#include "platform/RegistryStore.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// The root is not part of any stored path; serializeLocked puts it back at the front of every
// header.
const QString kRootName = QStringLiteral("HKEY_CURRENT_USER");

// Example: "/HKCU/Software//App/" becomes "Software\App". The root alone gives an empty string,
// which callers treat as the root. A key that does not start with a root is taken as already
// relative.
QString NormaliseKey(QString key) {
    key.replace('/', '\\');
    while (key.startsWith('\\'))
        key.remove(0, 1);
    for (const QString& root : {kRootName, QStringLiteral("HKCU")}) {
        if (key.compare(root, Qt::CaseInsensitive) == 0)
            return QString();
        // The root must be followed by a separator, so "HKCUX\A" is not taken as being under the
        // root.
        if (key.startsWith(root + '\\', Qt::CaseInsensitive)) {
            key.remove(0, root.size() + 1);
            break;
        }
    }
    while (key.endsWith('\\'))
        key.chop(1);
    while (key.contains(QStringLiteral("\\\\")))
        key.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return key;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// True only for strict descendants: "A\B" is below "A", but "A" and "AB" are not.
bool IsBelow(const QString& path, const QString& parent) {
    return path.size() > parent.size() + 1 && path.startsWith(parent + '\\', Qt::CaseInsensitive);
}

// A backslash or quote gets a backslash before it, so the text a"b is written as "a\"b".
QString Quote(const QString& s) {
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// Reads a quoted string starting at line[pos] == '"'; returns the position after the closing quote,
// or -1 when the string is not closed.
qsizetype ReadQuoted(const QString& line, qsizetype pos, QString& out) {
    // A backslash takes the next character as it is, which reads back exactly what Quote wrote.
    out.clear();
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            out += line[++i];
            continue;
        }
        if (c == '"')
            return i + 1;
        out += c;
    }
    return -1;
}

// A string holding a line break (or another control character) cannot stand between quotes on one
// line of the file: it is written in the registry's raw form of a string value, "hex(1):" with its
// UTF-16LE bytes and their terminating zero, and read back as a string.
bool NeedsRawString(const QString& s) {
    // A tab is the one control character allowed inside quotes.
    for (QChar c : s)
        if (c.unicode() < 0x20 && c != '\t')
            return true;
    return false;
}

// Writes the low byte and then the high byte of each UTF-16 unit, then two zero bytes. For
// example, "A\n" becomes "hex(1):41,00,0a,00,00,00".
QString RawString(const QString& s) {
    QString out = QStringLiteral("hex(1):");
    auto add = [&](unsigned byte) {
        if (!out.endsWith(':'))
            out += ',';
        out += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    };
    for (QChar c : s) {
        add(c.unicode() & 0xFF);
        add(c.unicode() >> 8);
    }
    add(0);
    add(0);
    return out;
}

// Reads the data of a "hex(1):" value; false when it is not a whole UTF-16 text.
bool ReadRawString(const QString& data, QString& out) {
    // Reads the text after the first colon. Empty parts are skipped, so "hex(1):" gives an empty
    // string. An odd number of bytes cannot form whole UTF-16 units.
    const QStringList parts = data.mid(data.indexOf(':') + 1).split(',', Qt::SkipEmptyParts);
    if (parts.size() % 2 != 0)
        return false;
    out.clear();
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        bool okLow = false, okHigh = false;
        const uint low = parts[i].trimmed().toUInt(&okLow, 16);
        const uint high = parts[i + 1].trimmed().toUInt(&okHigh, 16);
        if (!okLow || !okHigh || low > 0xFF || high > 0xFF)
            return false;
        out += QChar(static_cast<char16_t>(low | (high << 8)));
    }
    // Only one terminating zero unit is removed.
    if (out.endsWith(QChar(0)))
        out.chop(1);
    return true;
}

qint64 NowNs() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

qint64 MtimeNs(const struct stat& st) {
    return static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// File times come from a coarse clock (some file systems keep whole seconds or two): a file whose
// time lies this close to the moment it was read may have been changed since without its size,
// time or inode showing it.
constexpr qint64 kRacyWindowNs = 3000000000LL;

// A change is a read-modify-write of the whole file: store objects, in this process or another,
// take turns through an advisory lock on a file beside the store, so that none writes back a copy
// that misses another's change.
class WriteLock {
public:
    // Blocks until the exclusive lock is granted, retrying only when a signal interrupts flock.
    // The lock lasts until the destructor runs.
    explicit WriteLock(const QString& storePath) {
        QDir().mkpath(QFileInfo(storePath).absolutePath());
        const QByteArray native = QFile::encodeName(storePath + QStringLiteral(".lock"));
        fd_ = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    // Closing the descriptor releases the flock.
    ~WriteLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    int fd_ = -1;
};

// Text with the UTF-16LE byte order mark is decoded as UTF-16LE. Anything else is decoded as
// UTF-8, with an optional mark removed. Invalid UTF-8 falls back to Latin-1, so every byte string
// decodes to something.
QString DecodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(body);
    if (utf8.hasError())
        text = QString::fromLatin1(body);
    return text;
}

} // namespace

RegistryStore::RegistryStore(QString filePath) : filePath_(std::move(filePath)) {}

// ---- reading the file -------------------------------------------------------------------------

bool RegistryStore::parseInto(const QByteArray& bytes, QList<Key>& keys) const {
    // Parses into the given list rather than keys_. importText can then merge into a copy and
    // leave keys_ untouched when the text is rejected. Keys already in the list stay unless the
    // text deletes them. Any line that cannot be read makes the whole parse fail.
    const QString text = DecodeText(bytes);
    QStringList lines = text.split('\n');
    // Join continued lines ("hex:..,\" at the end of a line).
    QStringList joined;
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Example: "hex:01,\" followed by "  02" is joined into "hex:01,02".
        if (!joined.isEmpty() && joined.back().trimmed().endsWith(QLatin1String(",\\"))) {
            joined.back() = joined.back().trimmed();
            joined.back().chop(1);
            joined.back() += line.trimmed();
        } else {
            joined.append(line);
        }
    }
    qsizetype first = 0;
    while (first < joined.size() && joined[first].trimmed().isEmpty())
        ++first;
    // Blank text is not a store. reloadIfChanged never passes a zero-byte file here.
    if (first >= joined.size())
        return false;
    const QString header = joined[first].trimmed();
    if (header != QLatin1String("REGEDIT4") &&
        header != QLatin1String("Windows Registry Editor Version 5.00"))
        return false;

    auto findIn = [&](const QString& path) -> Key* {
        for (Key& k : keys)
            if (SameName(k.path, path))
                return &k;
        return nullptr;
    };
    // Adds each missing parent before the key itself. Pointers into `keys` can move when the list
    // grows, so each value line looks its key up again through findIn.
    auto makeIn = [&](const QString& path) -> Key* {
        const QStringList parts = path.split('\\', Qt::SkipEmptyParts);
        QString sofar;
        Key* made = nullptr;
        for (const QString& part : parts) {
            sofar = sofar.isEmpty() ? part : sofar + '\\' + part;
            made = findIn(sofar);
            if (!made) {
                keys.append({sofar, {}});
                made = &keys.back();
            }
        }
        return made;
    };

    QString currentPath;
    bool inKey = false;
    bool currentDeleted = false;
    for (qsizetype n = first + 1; n < joined.size(); ++n) {
        const QString line = joined[n].trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.lastIndexOf(']');
            if (close < 0)
                return false;
            QString name = line.mid(1, close - 1);
            currentDeleted = name.startsWith('-');
            // "[-HKCU\A]" removes A and every key below it. Value lines that follow it are skipped
            // until the next header.
            if (currentDeleted) {
                const QString path = NormaliseKey(name.mid(1));
                keys.removeIf([&](const Key& k) { return SameName(k.path, path) || IsBelow(k.path, path); });
                inKey = false;
                continue;
            }
            // A header under any other root fails the whole parse instead of being skipped.
            if (!name.startsWith(kRootName, Qt::CaseInsensitive) &&
                !name.startsWith(QLatin1String("HKCU"), Qt::CaseInsensitive))
                return false; // only the current user's keys are kept
            currentPath = NormaliseKey(name);
            // A header naming only the root gives an empty path, so a value line after it fails at
            // the inKey check.
            if (!currentPath.isEmpty())
                makeIn(currentPath);
            inKey = !currentPath.isEmpty();
            continue;
        }
        if (currentDeleted)
            continue;
        // A value line before any key header fails the parse.
        if (!inKey)
            return false;
        QString name;
        qsizetype pos = 0;
        // '@' is the key's default value, stored with an empty name.
        if (line.startsWith('@')) {
            pos = 1;
        } else if (line.startsWith('"')) {
            pos = ReadQuoted(line, 0, name);
            if (pos < 0)
                return false;
        } else {
            return false;
        }
        while (pos < line.size() && line[pos].isSpace())
            ++pos;
        if (pos >= line.size() || line[pos] != '=')
            return false;
        ++pos;
        while (pos < line.size() && line[pos].isSpace())
            ++pos;
        const QString data = line.mid(pos);
        Key* key = findIn(currentPath);
        auto existing = [&]() -> Value* {
            for (Value& v : key->values)
                if (SameName(v.name, name))
                    return &v;
            return nullptr;
        };
        Value value;
        value.name = name;
        // "-" as the data deletes the named value.
        if (data == QLatin1String("-")) {
            key->values.removeIf([&](const Value& v) { return SameName(v.name, name); });
            continue;
        } else if (data.startsWith('"')) {
            QString s;
            if (ReadQuoted(data, 0, s) < 0)
                return false;
            value.type = Value::Type::String;
            value.text = s;
        } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            bool ok = false;
            value.dword = data.mid(6).trimmed().toUInt(&ok, 16);
            if (!ok)
                return false;
            value.type = Value::Type::Dword;
        } else if (data.startsWith(QLatin1String("hex(1):"), Qt::CaseInsensitive) &&
                   ReadRawString(data, value.text)) {
            value.type = Value::Type::String;
        } else if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            value.type = Value::Type::Other;
            value.text.clear();
            // Other keeps the data text as read, with continuation lines already joined, and
            // serializeLocked writes it back unchanged.
            value.raw = data;
        } else {
            return false;
        }
        if (Value* v = existing()) {
            // Replacing a value keeps the spelling of the name already stored.
            value.name = v->name;
            *v = value;
        } else {
            key->values.append(value);
        }
    }
    return true;
}

// The file is trusted as unchanged only when its size, modification time and inode all match the
// last read, and that read came more than kRacyWindowNs after the modification time.
void RegistryStore::reloadIfChanged() const {
    struct stat st {};
    const QByteArray native = QFile::encodeName(filePath_);
    if (::stat(native.constData(), &st) != 0) {
        // When the file is gone, the contents are dropped only if a file had been loaded before.
        // The damaged flag is cleared because nothing is left to keep.
        if (loadedSize_ != -1 || loadedInode_ != -1) {
            keys_.clear();
            damaged_ = false;
        }
        loadedSize_ = loadedMtime_ = loadedInode_ = loadedAt_ = -1;
        loadedBytes_.clear();
        return;
    }
    const qint64 mtime = MtimeNs(st);
    // Example: a read 1 s after the file's time is inside the window, so the next call reads the
    // file again. A read 4 s after it lets later calls skip the file until it changes.
    if (st.st_size == loadedSize_ && mtime == loadedMtime_ &&
        static_cast<qint64>(st.st_ino) == loadedInode_ && loadedAt_ - mtime > kRacyWindowNs)
        return;
    const qint64 readAt = NowNs();
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly)) {
        // Unreadable: every value reads as its default, and the file is kept as "*.bak" before it
        // is first overwritten.
        keys_.clear();
        damaged_ = true;
        loadedSize_ = loadedMtime_ = loadedInode_ = loadedAt_ = -1;
        loadedBytes_.clear();
        return;
    }
    const QByteArray bytes = file.readAll();
    // When the bytes match the last read, only the recorded identity is refreshed and the parsed
    // keys are kept. This spares a re-parse when only the time window forced the read.
    const bool known = loadedSize_ != -1 && bytes == loadedBytes_;
    loadedSize_ = st.st_size;
    loadedMtime_ = mtime;
    loadedInode_ = static_cast<qint64>(st.st_ino);
    loadedAt_ = readAt;
    if (known)
        return;
    loadedBytes_ = bytes;
    QList<Key> fresh;
    // An empty file reads as an empty store, not a damaged one.
    if (!bytes.isEmpty() && !parseInto(bytes, fresh)) {
        // Not a store: read as empty and kept as "*.bak" before it is first overwritten.
        keys_.clear();
        damaged_ = true;
        return;
    }
    keys_ = fresh;
    damaged_ = false;
}

QByteArray RegistryStore::serializeLocked() const {
    // Always writes the version 5.00 header, with CRLF line ends and UTF-8 without a byte order
    // mark.
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n");
    for (const Key& k : keys_) {
        text += QStringLiteral("\r\n[") + kRootName + '\\' + k.path + QStringLiteral("]\r\n");
        for (const Value& v : k.values) {
            text += v.name.isEmpty() ? QStringLiteral("@") : Quote(v.name);
            text += '=';
            switch (v.type) {
            case Value::Type::String:
                text += NeedsRawString(v.text) ? RawString(v.text) : Quote(v.text);
                break;
            case Value::Type::Dword:
                // Eight hex digits; for example, 255 is written as "dword:000000ff".
                text += QStringLiteral("dword:%1").arg(v.dword, 8, 16, QLatin1Char('0'));
                break;
            case Value::Type::Other:
                text += v.raw;
                break;
            }
            text += QStringLiteral("\r\n");
        }
    }
    return text.toUtf8();
}

// Callers hold mutex_ and the WriteLock and have called reloadIfChanged, so keys_ includes every
// change written before this one.
bool RegistryStore::saveLocked() {
    // A damaged file is only overwritten once its copy is safe.
    if (damaged_ && QFile::exists(filePath_) && !KeepBackupCopy(filePath_))
        return false;
    const QByteArray out = serializeLocked();
    // The time is taken before the write, so the new file falls inside the window. The next reload
    // reads it once, finds the same bytes as loadedBytes_ and does not re-parse.
    const qint64 writtenAt = NowNs();
    if (!WriteFileAtomically(filePath_, out))
        return false;
    damaged_ = false;
    struct stat st {};
    if (::stat(QFile::encodeName(filePath_).constData(), &st) == 0) {
        loadedSize_ = st.st_size;
        loadedMtime_ = MtimeNs(st);
        loadedInode_ = static_cast<qint64>(st.st_ino);
        loadedAt_ = writtenAt;
        loadedBytes_ = out;
    } else {
        // If the file cannot be examined, its identity is forgotten, so the next call reads it
        // again.
        loadedSize_ = loadedMtime_ = loadedInode_ = loadedAt_ = -1;
        loadedBytes_.clear();
    }
    return true;
}

// ---- lookups ----------------------------------------------------------------------------------

const RegistryStore::Key* RegistryStore::findKey(const QString& path) const {
    for (const Key& k : keys_)
        if (SameName(k.path, path))
            return &k;
    return nullptr;
}

// Appends the parents first and then the key. For example, "A\B\C" in an empty store adds A, A\B
// and A\B\C in that order.
RegistryStore::Key& RegistryStore::makeKey(const QString& path) {
    const QStringList parts = path.split('\\', Qt::SkipEmptyParts);
    QString sofar;
    for (const QString& part : parts) {
        sofar = sofar.isEmpty() ? part : sofar + '\\' + part;
        if (!findKey(sofar))
            keys_.append({sofar, {}});
    }
    for (Key& k : keys_)
        if (SameName(k.path, path))
            return k;
    keys_.append({path, {}});
    return keys_.back();
}

bool RegistryStore::keyExists(const QString& key) const {
    QMutexLocker locker(&mutex_);
    reloadIfChanged();
    const QString path = NormaliseKey(key);
    // An empty path is the root, which always exists.
    return path.isEmpty() || findKey(path) != nullptr;
}

std::optional<RegistryStore::Value> RegistryStore::value(const QString& key, const QString& name) const {
    QMutexLocker locker(&mutex_);
    reloadIfChanged();
    if (const Key* k = findKey(NormaliseKey(key)))
        for (const Value& v : k->values)
            if (SameName(v.name, name))
                return v;
    return std::nullopt;
}

QList<RegistryStore::Value> RegistryStore::values(const QString& key) const {
    QMutexLocker locker(&mutex_);
    reloadIfChanged();
    if (const Key* k = findKey(NormaliseKey(key)))
        return k->values;
    return {};
}

QStringList RegistryStore::valueNames(const QString& key) const {
    QStringList names;
    // Goes through values(), which takes the lock itself.
    for (const Value& v : values(key))
        names.append(v.name);
    return names;
}

QStringList RegistryStore::subKeys(const QString& key) const {
    QMutexLocker locker(&mutex_);
    reloadIfChanged();
    const QString path = NormaliseKey(key);
    QStringList names;
    for (const Key& k : keys_) {
        // At the root, only top-level keys are listed. With keys A, A\B and A\B\C, subKeys("A")
        // gives just "B".
        if (path.isEmpty()) {
            if (!k.path.contains('\\'))
                names.append(k.path);
        } else if (IsBelow(k.path, path) && !k.path.mid(path.size() + 1).contains('\\')) {
            names.append(k.path.mid(path.size() + 1));
        }
    }
    return names;
}

// ---- changes ----------------------------------------------------------------------------------

bool RegistryStore::setValue(const QString& key, const Value& value) {
    // Values live in keys below the root; the file has no place for values on the root itself.
    const QString path = NormaliseKey(key);
    // Checked before locking, so a root-level value never touches the file.
    if (path.isEmpty())
        return false;
    QMutexLocker locker(&mutex_);
    // The order is mutex, then file lock, then reload. The edit then starts from the newest
    // content that any other process wrote.
    const WriteLock writeLock(filePath_);
    reloadIfChanged();
    Key& k = makeKey(path);
    for (Value& v : k.values) {
        if (SameName(v.name, value.name)) {
            // A rewritten value keeps its place and the spelling of its name.
            const QString name = v.name;
            v = value;
            v.name = name;
            return saveLocked();
        }
    }
    k.values.append(value);
    return saveLocked();
}

bool RegistryStore::setString(const QString& key, const QString& name, const QString& text) {
    Value v;
    v.name = name;
    v.type = Value::Type::String;
    v.text = text;
    return setValue(key, v);
}

bool RegistryStore::setDword(const QString& key, const QString& name, quint32 value) {
    Value v;
    v.name = name;
    v.type = Value::Type::Dword;
    v.dword = value;
    return setValue(key, v);
}

bool RegistryStore::deleteValue(const QString& key, const QString& name) {
    QMutexLocker locker(&mutex_);
    const WriteLock writeLock(filePath_);
    reloadIfChanged();
    const QString path = NormaliseKey(key);
    for (Key& k : keys_) {
        if (!SameName(k.path, path))
            continue;
        const auto removed = k.values.removeIf([&](const Value& v) { return SameName(v.name, name); });
        // When nothing was removed, or the key does not exist, the result is false and the file is
        // not written.
        return removed > 0 ? saveLocked() : false;
    }
    return false;
}

bool RegistryStore::deleteKey(const QString& key) {
    QMutexLocker locker(&mutex_);
    const WriteLock writeLock(filePath_);
    reloadIfChanged();
    const QString path = NormaliseKey(key);
    // The root itself cannot be deleted.
    if (path.isEmpty())
        return false;
    const auto removed =
        keys_.removeIf([&](const Key& k) { return SameName(k.path, path) || IsBelow(k.path, path); });
    return removed > 0 ? saveLocked() : false;
}

bool RegistryStore::importText(const QByteArray& text) {
    QMutexLocker locker(&mutex_);
    const WriteLock writeLock(filePath_);
    reloadIfChanged();
    // Merging into a copy means a rejected text leaves keys_ as it was. Accepted text adds to and
    // overrides the existing keys rather than replacing the whole store.
    QList<Key> merged = keys_;
    if (!parseInto(text, merged))
        return false;
    keys_ = merged;
    return saveLocked();
}

bool RegistryStore::importFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The file is read before any lock; importText takes the locks itself.
    return importText(file.readAll());
}

QByteArray RegistryStore::exportText() const {
    QMutexLocker locker(&mutex_);
    // Reloads first, so the export shows the file as it is now on disk, including other processes'
    // changes.
    reloadIfChanged();
    return serializeLocked();
}
