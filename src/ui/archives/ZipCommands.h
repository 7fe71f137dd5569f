#pragma once

#include "engine/archives/TZipObj.h"
#include "ui/settings/DialogRunner.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QDialog;
class QWidget;
class TFormZip;
class TTKApp;
class ZipArchives;
class ZipIconCache;
class ZipListModel;
class ZipPagesModel;
class ZipPagesView;
class ZipTreeModel;
class ZipTreeView;
struct TZipNode;

// The archive side of the main window: the archive tree `tvZip`, the pages tree `tvPages` and the
// "Properties" view with `lvZip`, all over the open archives, and the zip commands on them. The
// main window places the three widgets (`Tree()`, `Pages()`, `Properties()`) in its panes, binds
// its menu items to the commands and asks `ArchiveCommandsEnabled()` when a menu opens.
class ZipCommands : public QObject {
    Q_OBJECT
public:
    enum class BrowseWith { Default, InternetExplorer, Netscape, Notepad };

    ZipCommands(TTKApp& app, ZipArchives& archives, QObject* parent = nullptr);
    ~ZipCommands() override;

    ZipTreeView* Tree() const { return tree_; }
    QWidget* Pages() const;
    TFormZip* Properties() const { return properties_; }
    ZipArchives& Archives() const { return archives_; }

    // -- commands --
    void Open();                               // "&Open..."
    void OpenZip(const QString& path);         // recent archives, drops, the command line
    void Close();                              // "&Close"
    void Add();                                // "&Add...": the wizard on the current archive
    void NewFileZip();                         // "&File Zip...": the wizard for a new archive
    void AddDropped(const QStringList& items); // several items dropped on the program
    void Delete();                             // "&Delete" and the Delete key
    void Unzip();                              // "&Unzip..."
    void Rename();                             // "Rena&me"
    void Browse(BrowseWith program = BrowseWith::Default);
    // "Abort the current zip operation?"; true when answered Yes (the running operation stops).
    bool AskAbort();
    // The task list's Browse of a zip-mode task: opens (or selects) its archive and extracts it for
    // browsing; false when the archive could not be selected or extracted.
    bool ExtractForBrowsing(const QString& archivePath);
    // What the built-in browser shows of the selection: the selected page (`fromPages`), else the
    // selected node of the archive tree (an archive's first page, a folder, a file), made
    // available in the temp folder first. Empty without an archive or when extracting failed.
    QString BrowseSelection(bool fromPages);

    // An archive is selected and the focus is (or was last) in the archive tree or entry list.
    bool ArchiveCommandsEnabled() const;
    // Whether a program for the browse item is installed.
    static bool BrowseAvailable(BrowseWith program);
    static QString BrowseProgram(BrowseWith program);

    // -- what tests and the main window may replace --
    // Runs the wizard and the Unzip dialog.
    DialogRunner RunDialog = ModalDialogRunner();
    // The open dialog of "&Open..."; the chosen path or empty.
    std::function<QString()> AskZipToOpen;
    // Opens a file with a program (empty: the desktop's default); false when that failed.
    std::function<bool(const QString& program, const QString& file)> Launch;
    // Set by the main window: selection totals are reported only while "Properties" is shown.
    bool PropertiesShown = true;

signals:
    // Status texts for the status window: the archives' and the selection totals.
    void status(const QString& text, int position, int maximum);
    // The selection totals alone (the archives' own texts reach the status window directly).
    void selectionTotals(const QString& text);
    // The main window shows its "Properties" view, its "Zips" tab. A command the user gave wants
    // the view in any case (`evenOverTasks`); a move to another archive leaves the task list in
    // front when it is shown.
    void propertiesViewWanted(bool evenOverTasks);
    void zipsTabWanted();
    // The commands' enabling may have changed (selection or focus moved).
    void enablingChanged();

private:
    enum class Focus { None, Tree, Pages, List };
    void FocusMoved(QWidget* now);
    void RunWizard(bool openExisting, const QStringList& files);
    QString BrowseEntry(Focus focus) const;

    TTKApp& app_;
    ZipArchives& archives_;
    std::unique_ptr<ZipIconCache> icons_;
    ZipTreeModel* treeModel_;
    ZipPagesModel* pagesModel_;
    ZipListModel* listModel_;
    QPointer<ZipTreeView> tree_;
    QPointer<ZipPagesView> pages_;
    QPointer<TFormZip> properties_;
    Focus focus_ = Focus::None;
    QPointer<TZipObj> lastArchive_;
};
