/*
 * Holds an INI document in memory as ordered sections of ordered key/value entries, read whole
 * from the file and written back whole through an atomic replace. load resets the state and
 * parses; it flags an unreadable or binary file as damaged. Reads look sections and keys up
 * case-insensitively through findSection and findEntry. Writes go through sectionForWrite, which
 * appends a missing section at the end. save keeps a backup of a damaged file before replacing it
 * and clears the flag only after the write succeeds.
 */
#include "platform/IniFile.h"

#include "platform/SafeFile.h"

#include <QFile>

namespace {

bool SameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Strips spaces and tabs at the front. At the end it also strips '\r', so lines ending in CRLF
// lose their CR.
QByteArray Trimmed(const QByteArray& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.mid(b, e - b);
}

} // namespace

IniFile::IniFile(const QString& path) : path_(path) {
    load();
}

bool IniFile::load() {
    // The state is reset first, so a failed load leaves an empty document rather than the previous
    // contents.
    sections_.clear();
    exists_ = false;
    damaged_ = false;
    QFile file(path_);
    // A missing file is not an error: the document stays empty and exists() stays false.
    if (!file.exists())
        return true;
    exists_ = true;
    if (!file.open(QIODevice::ReadOnly)) {
        damaged_ = true;
        return false;
    }
    const QByteArray text = file.readAll();
    // A NUL byte is taken as a sign of binary content.
    if (text.contains('\0')) {
        damaged_ = true;
        return false;
    }
    parse(text);
    return true;
}

bool IniFile::save(QString* error) {
    // A damaged file is only overwritten once its copy is safe.
    if (damaged_ && QFile::exists(path_) && !KeepBackupCopy(path_)) {
        if (error)
            *error = QStringLiteral("Unable to keep a copy of the unreadable file ") + path_;
        return false;
    }
    // On a failed write damaged_ stays set, so the next save tries to keep the copy again.
    if (!WriteFileAtomically(path_, serialize(), error))
        return false;
    damaged_ = false;
    exists_ = true;
    return true;
}

void IniFile::parse(const QByteArray& text) {
    sections_.clear();
    Section* current = nullptr;
    // Editors may start the file with a UTF-8 byte order mark; it is not part of the first line.
    const QByteArray body = text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text;
    // Splits on '\n' only; Trimmed removes any '\r'.
    for (const QByteArray& rawLine : body.split('\n')) {
        const QByteArray line = Trimmed(rawLine);
        if (line.isEmpty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const qsizetype close = line.indexOf(']');
            // A header without ']' takes the rest of the line, so "[Main" names "Main". Text after
            // ']' is ignored.
            const QByteArray name = close > 0 ? line.mid(1, close - 1) : line.mid(1);
            // A repeated header continues the earlier section instead of starting a second one.
            current = &sectionForWrite(name);
            continue;
        }
        // Lines before the first header are dropped.
        if (!current)
            continue;
        const qsizetype eq = line.indexOf('=');
        // A line without '=', or with '=' first (an empty key), is skipped.
        if (eq <= 0)
            continue;
        const QByteArray key = Trimmed(line.left(eq));
        const QByteArray value = Trimmed(line.mid(eq + 1));
        bool found = false;
        for (Entry& e : current->entries) {
            if (SameName(e.key, key)) {
                found = true; // the first occurrence wins, as with the original reader
                break;
            }
        }
        if (!found)
            current->entries.append({key, value});
    }
}

QByteArray IniFile::serialize() const {
    QByteArray out;
    bool first = true;
    for (const Section& s : sections_) {
        // Sections are separated by a blank line and every line ends in CRLF. Comments and skipped
        // lines are not kept, so a load followed by a save drops them.
        if (!first)
            out += "\r\n";
        first = false;
        out += '[' + s.name + "]\r\n";
        for (const Entry& e : s.entries)
            out += e.key + '=' + e.value + "\r\n";
    }
    return out;
}

const IniFile::Section* IniFile::findSection(const QByteArray& name) const {
    for (const Section& s : sections_)
        if (SameName(s.name, name))
            return &s;
    return nullptr;
}

IniFile::Section& IniFile::sectionForWrite(const QByteArray& name) {
    for (Section& s : sections_)
        if (SameName(s.name, name))
            return s;
    // A reference into sections_ stays good only until the next append. parse takes a fresh one at
    // each header.
    sections_.append({name, {}});
    return sections_.back();
}

const IniFile::Entry* IniFile::findEntry(const QByteArray& section, const QByteArray& key) const {
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    for (const Entry& e : s->entries)
        if (SameName(e.key, key))
            return &e;
    return nullptr;
}

bool IniFile::hasSection(const QByteArray& section) const {
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(const QByteArray& section, const QByteArray& key) const {
    return findEntry(section, key) != nullptr;
}

QList<QByteArray> IniFile::sections() const {
    QList<QByteArray> names;
    for (const Section& s : sections_)
        names.append(s.name);
    return names;
}

QList<QByteArray> IniFile::keys(const QByteArray& section) const {
    QList<QByteArray> names;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            names.append(e.key);
    return names;
}

QByteArray IniFile::readString(const QByteArray& section, const QByteArray& key,
                               const QByteArray& def) const {
    const Entry* e = findEntry(section, key);
    if (!e)
        return def;
    // Only the returned copy is cut. The stored value stays whole, and serialize writes it in
    // full.
    return e->value.left(kValueLimit);
}

qint64 IniFile::readInt64(const QByteArray& section, const QByteArray& key, qint64 def) const {
    const Entry* e = findEntry(section, key);
    if (!e)
        return def;
    QByteArray v = e->value.left(kValueLimit).trimmed();
    bool ok = false;
    qint64 n = 0;
    // Both "$1F" and "0x1F" read as hex 31; anything else is read as decimal after trimming. Text
    // that does not convert fully, such as "12abc", gives the default.
    if (v.startsWith('$'))
        n = v.mid(1).toLongLong(&ok, 16);
    else if (v.startsWith("0x") || v.startsWith("0X"))
        n = v.mid(2).toLongLong(&ok, 16);
    else
        n = v.toLongLong(&ok, 10);
    return ok ? n : def;
}

int IniFile::readInteger(const QByteArray& section, const QByteArray& key, int def) const {
    const qint64 n = readInt64(section, key, def);
    // A value outside int, such as 3000000000, gives the default instead of wrapping.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(n);
}

bool IniFile::readBool(const QByteArray& section, const QByteArray& key, bool def) const {
    // Any non-zero integer reads as true. Text that is not an integer, such as "yes", gives the
    // default.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
    Section& s = sectionForWrite(section);
    // Line breaks would split the value into lines of their own; they cannot be stored.
    QByteArray clean = value;
    clean.replace('\r', ' ').replace('\n', ' ');
    // A rewritten key keeps its place and its stored spelling; only the value changes.
    for (Entry& e : s.entries) {
        if (SameName(e.key, key)) {
            e.value = clean;
            return;
        }
    }
    s.entries.append({key, clean});
}

void IniFile::writeInteger(const QByteArray& section, const QByteArray& key, qint64 value) {
    writeString(section, key, QByteArray::number(value));
}

void IniFile::writeBool(const QByteArray& section, const QByteArray& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::eraseSection(const QByteArray& section) {
    // Only the first match is removed. sectionForWrite merges names that differ only in case, so
    // at most one can exist.
    for (qsizetype i = 0; i < sections_.size(); ++i) {
        if (SameName(sections_[i].name, section)) {
            sections_.removeAt(i);
            return;
        }
    }
}

// Nothing happens when the section or the key is missing.
void IniFile::deleteKey(const QByteArray& section, const QByteArray& key) {
    for (Section& s : sections_) {
        if (!SameName(s.name, section))
            continue;
        for (qsizetype i = 0; i < s.entries.size(); ++i) {
            if (SameName(s.entries[i].key, key)) {
                s.entries.removeAt(i);
                return;
            }
        }
    }
}
