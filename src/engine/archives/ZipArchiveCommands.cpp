// The zip commands of the archive view: delete, unzip, add, browse and rename.
#include "engine/archives/ZipArchives.h"

#include "archive/ZipResult.h"
#include "engine/documents/FileTypes.h"
#include "engine/documents/TTKApp.h"
#include "pages/LocalNames.h"
#include "platform/MessageSink.h"
#include "platform/TrashCan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Restores the component's options a command changes, whichever way it ends.
class ZipOptionsScope {
public:
    // Captures five options at construction and writes them back in the destructor. What a command
    // sets inside the scope lasts only for that command, early returns included.
    explicit ZipOptionsScope(TXceedZip& zip)
        : zip_(zip), usePaths_(zip.UsePaths), recurse_(zip.Recurse), overwrite_(zip.Overwrite),
          base_(zip.BaseDirectory), extract_(zip.ExtractDirectory) {}
    ~ZipOptionsScope() {
        zip_.UsePaths = usePaths_;
        zip_.Recurse = recurse_;
        zip_.Overwrite = overwrite_;
        zip_.BaseDirectory = base_;
        zip_.ExtractDirectory = extract_;
    }

private:
    TXceedZip& zip_;
    bool usePaths_;
    bool recurse_;
    TXcdOverwrite overwrite_;
    QString base_;
    QString extract_;
};

// Characters refused in a new archive name; the same text is shown in the error message.
const char kInvalidChars[] = "\\/:*?\"<>|";

} // namespace

int ZipArchives::DeleteRows(const QList<ZipListRow>& rows) {
    QStringList names;
    for (const ZipListRow& row : rows)
        names.append(row.Path + row.Name);
    return DeleteEntries(names);
}

int ZipArchives::DeleteEntries(const QStringList& names) {
    TZipObj* zip = SelectedZip();
    if (!zip || names.isEmpty())
        return 0;
    QStringList deleted;
    // Points the OnDeleting handler at this local list for the length of the operation. It is
    // reset before the list goes out of scope.
    deletedNames_ = &deleted;
    Zip.ZipFileName = zip->ZipPath;
    Zip.FilesToProcess = names;
    const int result = Report(Operate([this] { return Zip.DeleteFiles(); }), QStringLiteral("deleting"));
    deletedNames_ = nullptr;
    // Callers treat a result of 2 as failure. Otherwise only the names the component reported
    // deleting leave the tree, so a partial deletion still matches the archive.
    if (result != 2)
        for (const QString& name : std::as_const(deleted))
            zip->RemoveEntry(name);
    // The list is rebuilt from the archive after the tree has changed.
    ListSelected();
    return result;
}

int ZipArchives::DeleteNode(TZipNode* node) {
    if (!node || node->kind == TZipNode::Archive)
        return 0;
    const QString question =
        node->kind == TZipNode::Folder
            ? QStringLiteral("Are you sure you want to delete the folder ") + node->Text +
                  QStringLiteral(" and all its contents?")
            : QStringLiteral("Are you sure you want to delete ") + node->Text + QStringLiteral("?");
    if (!messages_.confirm(question))
        return 0;
    TZipObj* zip = node->Zip;
    const QString pattern = TZipObj::Pattern(node);
    QStringList deleted;
    deletedNames_ = &deleted;
    Zip.ZipFileName = zip->ZipPath;
    Zip.FilesToProcess = {pattern};
    const int result = Report(Operate([this] { return Zip.DeleteFiles(); }), QStringLiteral("deleting"));
    deletedNames_ = nullptr;
    if (result != 2) {
        // The names matched without regard to case may reach entries under other folder nodes:
        // exactly the entries that went are removed from the tree.
        const bool folder = node->kind == TZipNode::Folder;
        const QString folderPath = node->Path;
        for (const QString& name : std::as_const(deleted))
            zip->RemoveEntry(name);
        // An emptied folder has gone with its last entry; one left without entries goes now.
        if (TZipNode* left = folder ? zip->Folders.value(folderPath) : nullptr;
            left && left->Children.empty())
            zip->RemoveNode(left);
    }
    ListSelected();
    return result;
}

bool ZipArchives::DeleteArchive() {
    TZipObj* zip = SelectedZip();
    if (!zip || Busy())
        return false;
    if (!messages_.confirm(QStringLiteral("Are you sure you want to move ") +
                           QFileInfo(zip->ZipPath).fileName() + QStringLiteral(" to the trash?")))
        return false;
    QString error;
    // A file that no longer exists is not an error; the archive is still closed.
    if (QFileInfo::exists(zip->ZipPath) && !TrashCan::MoveToTrash(zip->ZipPath, &error)) {
        messages_.error(error);
        return false;
    }
    // The archive is selected first because CloseZip closes the selection. No listing is made
    // here, since CloseZip lists after closing.
    SetSelected(zip->Root(), false);
    CloseZip();
    return true;
}

int ZipArchives::Unzip(bool allFiles, const QString& folder, bool usePaths, bool overwriteExisting) {
    TZipObj* zip = SelectedZip();
    if (!zip)
        return 0;
    // Either every known entry name or the selected node's pattern is used. Pattern of a null
    // selection is "*.*".
    QStringList names =
        allFiles ? QStringList(zip->Entries.keys()) : QStringList{TZipObj::Pattern(selected_)};
    // An archive whose tree holds no entries still gets "*.*".
    if (names.isEmpty())
        names = {QStringLiteral("*.*")};
    return ExtractEntries(names, folder, usePaths, overwriteExisting);
}

int ZipArchives::ExtractEntries(const QStringList& names, const QString& folder, bool usePaths,
                                bool overwriteExisting) {
    TZipObj* zip = SelectedZip();
    if (!zip)
        return 0;
    ZipOptionsScope keep(Zip);
    Zip.ZipFileName = zip->ZipPath;
    Zip.FilesToProcess = names;
    Zip.ExtractDirectory = folder;
    Zip.UsePaths = usePaths;
    // With xowAsk, each existing file goes through the OnReplace prompt.
    Zip.Overwrite = overwriteExisting ? xowAlways : xowAsk;
    return Report(Operate([this] { return Zip.ExtractFiles(0); }), QStringLiteral("extracting"));
}

QString ZipArchives::EntryNameOf(const QString& file) const {
    // Predicts the name the component stores for a file, so comments keyed by it match
    // OnFileComment's lookups. Example with base "/tmp/t": "host/a.htm" stays "host/a.htm" with
    // paths, or becomes "a.htm" without. "/x/y.htm" lies outside the base and becomes "x/y.htm".
    const QString path = QDir::cleanPath(QDir(Zip.baseDirectory()).absoluteFilePath(file));
    if (!Zip.UsePaths)
        return QFileInfo(path).fileName();
    if (QDir::isRelativePath(file)) {
        const QString relative = QDir(Zip.baseDirectory()).relativeFilePath(path);
        if (!relative.startsWith(QLatin1String("..")))
            return relative;
    }
    QString entry = path;
    while (entry.startsWith(QLatin1Char('/')))
        entry.remove(0, 1);
    return entry;
}

int ZipArchives::AddAndRecord(int mode, QStringList* written) {
    // Set only around the operation, so OnAdding and OnUpdating append each name they report.
    recording_ = written;
    const int code = Operate([this, mode] { return Zip.AddFiles(mode); });
    recording_ = nullptr;
    return Report(code, QStringLiteral("adding"));
}

int ZipArchives::AddUserFiles(const QStringList& files, int action) {
    TZipObj* zip = SelectedZip();
    if (!zip)
        return 0;
    ZipActivity = zaAdding;
    Zip.ZipFileName = zip->ZipPath;
    Zip.FilesToProcess = files;
    QStringList written;
    const int result = AddAndRecord(action, &written);
    // On failure the tree is left as it was.
    if (result == 2)
        return result;
    if (Zip.Recurse) {
        // Whole folders went in: the archive is listed afresh.
        const QString path = zip->ZipPath;
        CloseZip();
        OpenZip(path);
        return result;
    }
    // Entries that already had a node keep it; only what was written and is new gets one.
    for (const QString& entry : std::as_const(written))
        zip->AddEntry(entry, CurrentComments.value(entry));
    ListSelected();
    return result;
}

int ZipArchives::AddDownloadedFile(const QString& path, const QString& comment) {
    return AddDownloadedFiles({ZipDownloadedFile{path, comment}});
}

int ZipArchives::AddDownloadedFiles(const QList<ZipDownloadedFile>& files, int* code) {
    TZipObj* zip = SelectedZip();
    if (!zip || files.isEmpty())
        return 0;
    ZipOptionsScope keep(Zip);
    Zip.BaseDirectory = FilesFolder(*zip);
    Zip.UsePaths = true;
    Zip.Recurse = false;
    QStringList names;
    // Cleared first so OnFileComment sees only these files' comments, keyed by the entry name
    // EntryNameOf predicts.
    CurrentComments.clear();
    for (const ZipDownloadedFile& file : files) {
        // Under the temp folder a file keeps its path from there (host folder first).
        const QString relative = QDir(Zip.BaseDirectory).relativeFilePath(file.LocalFile);
        // A file outside the base folder is passed by its full path; EntryNameOf then strips its
        // leading slashes.
        const QString name = relative.startsWith(QLatin1String("..")) ? file.LocalFile : relative;
        names.append(name);
        CurrentComments.insert(EntryNameOf(name), file.Comment);
    }
    ZipActivity = zaAdding;
    Zip.ZipFileName = zip->ZipPath;
    Zip.FilesToProcess = names;
    QStringList written;
    int result;
    // With `code`, the raw component code goes back to the caller and no report message is shown.
    // ZipActivity is then reset by hand, and the result kind comes from ZipResultKind.
    if (code) {
        recording_ = &written;
        *code = Operate([this] { return Zip.AddFiles(0); });
        recording_ = nullptr;
        ZipActivity = zaIdle;
        result = ZipResultKind(*code);
    } else {
        result = AddAndRecord(0, &written);
    }
    if (result != 2)
        for (const QString& entry : std::as_const(written))
            zip->AddEntry(entry, CurrentComments.value(entry));
    CurrentComments.clear();
    return result;
}

int ZipArchives::ExtractForBrowsing() {
    TZipObj* zip = SelectedZip();
    // Runs once per archive: an archive already marked Extracted, or a nonzero ZipLock, returns 0
    // without work.
    if (!zip || zip->Extracted || ZipLock != 0)
        return 0;
    ZipOptionsScope keep(Zip);
    ZipActivity = zaExtracting;
    Zip.ZipFileName = zip->ZipPath;
    // Passes every known entry name, or "*.*" when the tree holds none.
    Zip.FilesToProcess = zip->Entries.keys();
    if (Zip.FilesToProcess.isEmpty())
        Zip.FilesToProcess = {QStringLiteral("*.*")};
    Zip.ExtractDirectory = FilesFolder(*zip);
    Zip.UsePaths = true;
    Zip.Overwrite = xowAlways;
    const int result = Report(Operate([this] { return Zip.ExtractFiles(0); }), QStringLiteral("extracting"));
    if (result != 2) {
        zip->Extracted = true;
        ShowStatus(QStringLiteral("All files extracted successfully."));
    }
    return result;
}

QString ZipArchives::PrepareBrowse(const QString& entry) {
    TZipObj* zip = SelectedZip();
    if (!zip || entry.isEmpty())
        return {};
    const QString file = entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1);
    int result;
    if (zip->Extracted && !zip->FilesFolder.isEmpty()) {
        // A running task's files: what lies there may be newer than the archive's entry.
        result = 0;
    } else if (!FileTypeGroups::IsPage(LoadFileTypeGroups(app_.store()).OfFile(file))) {
        ZipOptionsScope keep(Zip);
        ZipActivity = zaExtracting;
        Zip.ZipFileName = zip->ZipPath;
        Zip.FilesToProcess = {entry};
        Zip.ExtractDirectory = FilesFolder(*zip);
        Zip.UsePaths = true;
        Zip.Overwrite = xowAlways;
        result = Report(Operate([this] { return Zip.ExtractFiles(0); }), QStringLiteral("extracting"));
        if (result != 2)
            ShowStatus(QStringLiteral("Unzipped: ") + entry + QStringLiteral("."));
    } else {
        result = ExtractForBrowsing();
    }
    if (result == 2)
        return {};
    // With paths kept, the entry lies under the files folder at its own entry name, e.g.
    // "a/b/page.htm".
    return FilesFolder(*zip) + entry;
}

bool ZipArchives::RenameZip(TZipNode* node, const QString& name) {
    // Not while an operation writes an archive (it would be renamed under the operation).
    if (!node || node->kind != TZipNode::Archive || Busy())
        return false;
    TZipObj* zip = node->Zip;
    const QString oldPath = zip->ZipPath;
    // The new name stays in the archive's current folder.
    const QString folder = QFileInfo(oldPath).absolutePath() + QLatin1Char('/');
    QString newPath = folder + name;
    // A name that holds a folder separator or another unusable character would move the archive
    // elsewhere or make it unusable on other systems: it is refused as the message says.
    bool usable = !name.trimmed().isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
    for (const char* c = kInvalidChars; *c && usable; ++c)
        usable = !name.contains(QLatin1Char(*c));
    if (usable && newPath == oldPath)
        return true; // the name it has: nothing to rename
    if (usable) {
        // The target passed to rename comes from UniqueFileName. A failed rename gets the same
        // message as an unusable name.
        newPath = UniqueFileName(newPath);
        usable = QFile::rename(oldPath, newPath);
    }
    if (!usable) {
        messages_.error(QStringLiteral("Unable to rename file to: ") + newPath +
                        QStringLiteral("\nA file may not contain any of the following characters: \n") +
                        QLatin1String(kInvalidChars));
        return false;
    }
    zip->SetZipPath(newPath);
    // The shared component follows the rename when it was pointing at this archive.
    if (Zip.ZipFileName == oldPath)
        Zip.ZipFileName = newPath;
    // The recent-archive list swaps the old path for the new one.
    emit recentArchiveRemoved(oldPath);
    emit recentArchiveAdded(newPath);
    return true;
}
