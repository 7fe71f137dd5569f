#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class TZipObj;

// A node of the archive tree: the archive itself, a folder inside it, or an entry.
struct TZipNode {
    enum Kind { Archive, Folder, File };

    Kind kind = File;
    QString Text;    // archive file name; folder name; entry file name with its comment suffix
    QString Path;    // inside the archive: "" (archive), "a/b/" (folder), "a/b/page.htm" (entry)
    QString Comment; // entries only
    TZipNode* Parent = nullptr;
    std::vector<std::unique_ptr<TZipNode>> Children;
    TZipObj* Zip = nullptr;

    int Row() const;
    QString Name() const; // the last part of Path (without the suffix of Text)
};

// One archive open in the archive tree: its path, its folder and entry nodes, and what the full
// listing found. Views observe the tree through the signals; every node belongs to this object
// and is freed with it.
class TZipObj : public QObject {
    Q_OBJECT
public:
    explicit TZipObj(const QString& zipPath, QObject* parent = nullptr);
    ~TZipObj() override;

    QString ZipPath;
    QHash<QString, TZipNode*> Folders; // "" → the archive's node, "a/b/" → a folder node
    QHash<QString, TZipNode*> Entries; // "a/b/page.htm" → its file node
    qint64 TotalSize = 0;
    qint64 TotalPacked = 0;
    bool Extracted = false; // every entry lies in the temp folder for browsing
    // Where the archive's files lie unpacked: a zip-mode task's own folder for the task's
    // archive; empty for others, which are extracted into the program's folder for browsing.
    QString FilesFolder;

    TZipNode* Root() const { return root_.get(); }

    // The node of a folder ("a/b/"), made with its missing parents when `create` is set.
    TZipNode* FolderNode(const QString& folder, bool create);
    // The node of an entry, made (with its folders) when missing; an existing node is returned
    // unchanged. `created` tells which.
    TZipNode* AddEntry(const QString& entryName, const QString& comment, bool* created = nullptr);
    // Removes an entry's node and every folder node left empty above it.
    void RemoveEntry(const QString& entryName);
    // Removes a folder or file node with its children, then the folder nodes left empty above.
    void RemoveNode(TZipNode* node);
    // Renames the archive's node after a new file path.
    void SetZipPath(const QString& path);

    // What a node selects in the archive: "*.*" for the archive, "a/b/*.*" for a folder, the
    // entry's name for a file.
    static QString Pattern(const TZipNode* node);
    // A file node's text: the name, then "   (" + comment + ")" when there is a comment.
    static QString NodeText(const QString& name, const QString& comment);
    // The folder part of an entry name ("a/b/" of "a/b/page.htm", "" for "page.htm").
    static QString FolderOf(const QString& entryName);

signals:
    void nodeInserted(TZipNode* node);
    void nodeAboutToBeRemoved(TZipNode* node);
    // After a node announced by nodeAboutToBeRemoved has left `parent`.
    void nodeRemoved(TZipNode* parent);
    void nodeChanged(TZipNode* node);

private:
    TZipNode* Insert(TZipNode* parent, std::unique_ptr<TZipNode> node);
    void Unregister(TZipNode* node);
    void PruneEmptyFolders(TZipNode* folder);

    std::unique_ptr<TZipNode> root_;
};
