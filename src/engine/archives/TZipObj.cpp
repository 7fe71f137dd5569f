/*
 * Builds and keeps the in-memory tree of one archive. A root node stands for the archive, folder
 * nodes are keyed by paths ending in '/', and file nodes are keyed by entry name. Each node is
 * owned by its parent's Children vector, and the root by this object. The Folders and Entries
 * hashes hold raw pointers into that tree, so every insert and erase keeps them in step. Adding an
 * entry first makes its missing folders from the top down. Removal emits nodeAboutToBeRemoved
 * while the node still exists and nodeRemoved once it has left its parent, then prunes folders
 * left empty, climbing toward the root.
 */
#include "engine/archives/TZipObj.h"

#include <QFileInfo>
#include <algorithm>

// Finds the row by a linear scan of the parent's children. The root has no parent and is row 0; a
// node missing from its parent's list gives -1.
int TZipNode::Row() const {
    if (!Parent)
        return 0;
    const auto& siblings = Parent->Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return int(i);
    return -1;
}

// For folder "a/b/" the trailing slash is chopped to "a/b", the last '/' is at 1, and mid(2) gives
// "b". For "page.htm" lastIndexOf is -1, so mid(0) keeps the whole name.
QString TZipNode::Name() const {
    if (kind == Archive)
        return Text;
    QString p = Path;
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

TZipObj::TZipObj(const QString& zipPath, QObject* parent) : QObject(parent), ZipPath(zipPath) {
    root_ = std::make_unique<TZipNode>();
    root_->kind = TZipNode::Archive;
    root_->Text = QFileInfo(zipPath).fileName();
    root_->Zip = this;
    // The root is registered under the empty folder key, so a top-level entry (FolderOf gives "")
    // resolves to it and the recursion in FolderNode ends there.
    Folders.insert(QString(), root_.get());
}

TZipObj::~TZipObj() = default;

QString TZipObj::NodeText(const QString& name, const QString& comment) {
    return comment.isEmpty() ? name : name + QLatin1String("   (") + comment + QLatin1Char(')');
}

QString TZipObj::FolderOf(const QString& entryName) {
    // For "a/b/page.htm" the last '/' is at 3 and left(4) gives "a/b/". Without a slash
    // lastIndexOf is -1 and left(0) gives "".
    return entryName.left(entryName.lastIndexOf(QLatin1Char('/')) + 1);
}

QString TZipObj::Pattern(const TZipNode* node) {
    if (!node || node->kind == TZipNode::Archive)
        return QStringLiteral("*.*");
    if (node->kind == TZipNode::Folder)
        return node->Path + QLatin1String("*.*");
    return node->Path;
}

// Parent and owner are set before ownership moves into Children, and the signal comes after, so
// observers find the node already at its row.
TZipNode* TZipObj::Insert(TZipNode* parent, std::unique_ptr<TZipNode> node) {
    TZipNode* raw = node.get();
    raw->Parent = parent;
    raw->Zip = this;
    parent->Children.push_back(std::move(node));
    emit nodeInserted(raw);
    return raw;
}

TZipNode* TZipObj::FolderNode(const QString& folder, bool create) {
    if (TZipNode* known = Folders.value(folder))
        return known;
    if (!create)
        return nullptr;
    // Each missing level is made under its parent, from the top down.
    QString chopped = folder;
    // Example "a/b/": chopped "a/b", parent folder "a/", text "b". The recursion on "a/" chops to
    // "a", whose parent "" is the root.
    chopped.chop(1);
    const QString parentFolder = FolderOf(chopped);
    TZipNode* parent = FolderNode(parentFolder, true);
    auto node = std::make_unique<TZipNode>();
    node->kind = TZipNode::Folder;
    node->Path = folder;
    node->Text = chopped.mid(parentFolder.size());
    TZipNode* made = Insert(parent, std::move(node));
    Folders.insert(folder, made);
    return made;
}

TZipNode* TZipObj::AddEntry(const QString& entryName, const QString& comment, bool* created) {
    // A duplicate name returns the existing node; its comment and text are not updated.
    if (TZipNode* known = Entries.value(entryName)) {
        if (created)
            *created = false;
        return known;
    }
    const QString folder = FolderOf(entryName);
    auto node = std::make_unique<TZipNode>();
    node->kind = TZipNode::File;
    node->Path = entryName;
    node->Comment = comment;
    node->Text = NodeText(entryName.mid(folder.size()), comment);
    TZipNode* made = Insert(FolderNode(folder, true), std::move(node));
    Entries.insert(entryName, made);
    if (created)
        *created = true;
    return made;
}

// Depth-first, only the hash keys of the subtree are dropped here. The nodes themselves are freed
// when the subtree is erased from its parent.
void TZipObj::Unregister(TZipNode* node) {
    for (auto& child : node->Children)
        Unregister(child.get());
    if (node->kind == TZipNode::File)
        Entries.remove(node->Path);
    else if (node->kind == TZipNode::Folder)
        Folders.remove(node->Path);
}

void TZipObj::RemoveNode(TZipNode* node) {
    // The archive root and nodes of other archives are ignored.
    if (!node || node->kind == TZipNode::Archive || node->Zip != this)
        return;
    TZipNode* parent = node->Parent;
    emit nodeAboutToBeRemoved(node);
    Unregister(node);
    auto& siblings = parent->Children;
    // Erasing the owning unique_ptr frees the whole subtree; `node` dangles from here on.
    siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                [node](const std::unique_ptr<TZipNode>& c) { return c.get() == node; }));
    emit nodeRemoved(parent);
    PruneEmptyFolders(parent);
}

void TZipObj::PruneEmptyFolders(TZipNode* folder) {
    // Climbs while each level is an empty Folder and stops at the Archive root. Example: removing
    // the only entry under "a/b/" removes "a/b/", then "a/" if it holds nothing else.
    while (folder && folder->kind == TZipNode::Folder && folder->Children.empty()) {
        TZipNode* parent = folder->Parent;
        emit nodeAboutToBeRemoved(folder);
        Folders.remove(folder->Path);
        auto& siblings = parent->Children;
        siblings.erase(
            std::find_if(siblings.begin(), siblings.end(),
                         [folder](const std::unique_ptr<TZipNode>& c) { return c.get() == folder; }));
        emit nodeRemoved(parent);
        folder = parent;
    }
}

void TZipObj::RemoveEntry(const QString& entryName) {
    // An unknown name yields nullptr, which RemoveNode ignores.
    RemoveNode(Entries.value(entryName));
}

// Only the path and root text change; the hash keys are paths inside the archive and stay valid.
void TZipObj::SetZipPath(const QString& path) {
    ZipPath = path;
    root_->Text = QFileInfo(path).fileName();
    emit nodeChanged(root_.get());
}
