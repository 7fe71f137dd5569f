/*
 * Carries out the archive commands over one ZipArchives. It builds the tree, pages and list models
 * with their views, tracks which of those views has focus, and turns menu and view requests into
 * calls on the archives. focus_ decides what Delete and Browse act on and whether archive commands
 * are enabled. Changes to focus_, and to the selected archive, emit enablingChanged. Opening and
 * launching go through the replaceable AskZipToOpen and Launch functions.
 */
#include "ui/archives/ZipCommands.h"

#include "engine/archives/ZipArchives.h"
#include "engine/documents/TTKApp.h"
#include "platform/MessageSink.h"
#include "ui/archives/TFormExtract.h"
#include "ui/archives/TFormZip.h"
#include "ui/archives/TwizFileZip.h"
#include "ui/archives/ZipIconCache.h"
#include "ui/archives/ZipListModel.h"
#include "ui/archives/ZipPagesModel.h"
#include "ui/archives/ZipPagesView.h"
#include "ui/archives/ZipTreeModel.h"
#include "ui/archives/ZipTreeView.h"
#include "ui/shared/BrowserPrograms.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

ZipCommands::ZipCommands(TTKApp& app, ZipArchives& archives, QObject* parent)
    : QObject(parent), app_(app), archives_(archives), icons_(std::make_unique<ZipIconCache>()) {
    AskZipToOpen = [this] {
        // tree_ is still unset when this lambda is made; it is read at call time.
        QFileDialog dialog(tree_, QStringLiteral("Open Zip File"), QString(),
                           QStringLiteral("Zip file (*.ZIP *.zip);;All files (*)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("ZIP"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    Launch = [](const QString& program, const QString& file) {
        // With no program the file opens with the desktop's default handler; otherwise the program
        // is started detached with the file as its only argument.
        if (program.isEmpty())
            return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        return QProcess::startDetached(program, {file});
    };

    treeModel_ = new ZipTreeModel(archives_, *icons_);
    pagesModel_ = new ZipPagesModel(archives_, *icons_);
    listModel_ = new ZipListModel(archives_, *icons_);
    tree_ = new ZipTreeView(archives_, *treeModel_);
    pages_ = new ZipPagesView(archives_, *pagesModel_);
    properties_ = new TFormZip(*listModel_);
    // Each model goes with the view that shows it.
    treeModel_->setParent(tree_);
    pagesModel_->setParent(pages_);
    listModel_->setParent(properties_);

    connect(&archives_, &ZipArchives::status, this, &ZipCommands::status);
    connect(tree_, &ZipTreeView::DeleteRequested, this, [this] {
        focus_ = Focus::Tree;
        Delete();
    });
    connect(properties_, &TFormZip::DeleteRequested, this, [this] {
        focus_ = Focus::List;
        Delete();
    });
    connect(properties_, &TFormZip::RowActivated, this, [this] {
        focus_ = Focus::List;
        Browse(BrowseWith::Default);
    });
    connect(properties_, &TFormZip::SelectionTotals, this, [this](const QString& text) {
        // Totals reach the status bar only while PropertiesShown is set.
        if (PropertiesShown) {
            emit status(text, -1, 0);
            emit selectionTotals(text);
        }
    });
    connect(&archives_, &ZipArchives::selectionChanged, this, [this](TZipNode* node) {
        // Moving to another archive brings its properties to the front.
        if (node && node->Zip != lastArchive_.data())
            emit propertiesViewWanted(false);
        lastArchive_ = node ? node->Zip : nullptr;
        emit enablingChanged();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusMoved(now); });
}

ZipCommands::~ZipCommands() {
    // Widgets the main window did not take are removed with the commands.
    for (QWidget* w : {static_cast<QWidget*>(tree_.data()), static_cast<QWidget*>(pages_.data()),
                       static_cast<QWidget*>(properties_.data())})
        if (w && !w->parent())
            delete w;
}

QWidget* ZipCommands::Pages() const {
    return pages_;
}

void ZipCommands::FocusMoved(QWidget* now) {
    // Focus moving into a menu is ignored, so opening a menu keeps the commands enabled for the
    // view that had focus. Any widget other than the three views sets the focus to None.
    if (!now || qobject_cast<QMenu*>(now))
        return;
    Focus focus = Focus::None;
    if (now == tree_)
        focus = Focus::Tree;
    else if (now == pages_)
        focus = Focus::Pages;
    else if (properties_ && now == properties_->List())
        focus = Focus::List;
    if (focus != focus_) {
        focus_ = focus;
        emit enablingChanged();
    }
}

bool ZipCommands::ArchiveCommandsEnabled() const {
    // For example, with an archive selected and the pages view focused, archive commands are
    // disabled.
    return archives_.SelectedZip() && (focus_ == Focus::Tree || focus_ == Focus::List);
}

void ZipCommands::Open() {
    const QString path = AskZipToOpen();
    if (!path.isEmpty())
        OpenZip(path);
}

void ZipCommands::OpenZip(const QString& path) {
    // The properties view and the zips tab are requested before opening, so the opened archive
    // shows in them.
    emit propertiesViewWanted(true);
    emit zipsTabWanted();
    archives_.OpenZip(path);
}

void ZipCommands::Close() {
    archives_.CloseZip();
}

void ZipCommands::Add() {
    RunWizard(true, {});
}

void ZipCommands::NewFileZip() {
    RunWizard(false, {});
}

void ZipCommands::AddDropped(const QStringList& items) {
    RunWizard(true, items);
}

void ZipCommands::RunWizard(bool openExisting, const QStringList& files) {
    // While an operation runs, the wizard is not shown at all.
    if (archives_.Busy())
        return;
    TwizFileZip wizard(app_, archives_.Zip, openExisting, files, tree_ ? tree_->window() : nullptr);
    if (RunDialog(wizard) != QDialog::Accepted)
        return;
    // The name is normalized in the same way as the path that is later compared with the selected
    // archive's ZipPath.
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(wizard.FileName()));
    emit zipsTabWanted();
    emit propertiesViewWanted(true);
    // An existing file is opened; a missing one is created and is reported as a recent archive
    // only when creation succeeds.
    if (QFileInfo::exists(path)) {
        archives_.OpenZip(path);
    } else if (archives_.CreateZip(path)) {
        emit archives_.recentArchiveAdded(path);
    }
    // The files go only into the archive the wizard named: when it could not be selected (an
    // operation runs, or a download is being packed into another) nothing is added.
    TZipObj* zip = archives_.SelectedZip();
    if (!zip || zip->ZipPath != path || wizard.Files().isEmpty())
        return;
    archives_.AddUserFiles(wizard.Files(), wizard.Action());
}

void ZipCommands::Delete() {
    if (!archives_.SelectedZip() || archives_.Busy())
        return;
    // On the list, the selected rows are deleted and nothing else happens; an empty selection does
    // nothing.
    if (focus_ == Focus::List) {
        const QList<ZipListRow> rows = properties_->SelectedRows();
        if (!rows.isEmpty())
            archives_.DeleteRows(rows);
        return;
    }
    if (focus_ != Focus::Tree)
        return;
    TZipNode* node = archives_.Selected();
    // On the tree, the archive node removes the whole archive; any other node goes to DeleteNode.
    if (node->kind == TZipNode::Archive)
        archives_.DeleteArchive();
    else
        archives_.DeleteNode(node);
}

void ZipCommands::Unzip() {
    TZipNode* node = archives_.Selected();
    if (!node || archives_.Busy())
        return;
    // All Files is preset when the archive node itself is selected, and Selected Files otherwise.
    TFormExtract dialog(app_, node->kind == TZipNode::Archive, tree_ ? tree_->window() : nullptr);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    archives_.Unzip(dialog.AllFiles(), dialog.Folder(), dialog.UsePaths(), dialog.Overwrite());
}

void ZipCommands::Rename() {
    TZipNode* node = archives_.Selected();
    if (!node || !tree_)
        return;
    // Renaming always works on the archive's root node: it is selected first, and if that fails no
    // editor is opened.
    TZipNode* top = node->Zip->Root();
    if (!archives_.Select(top))
        return;
    tree_->setFocus();
    tree_->edit(treeModel_->IndexOf(top));
}

QString ZipCommands::BrowseEntry(Focus focus) const {
    if (focus == Focus::Pages)
        return pages_ ? pages_->CurrentPath() : QString();
    if (focus == Focus::Tree) {
        const TZipNode* node = archives_.Selected();
        if (!node)
            return {};
        // An archive node browses its first page; other nodes browse the pattern that
        // TZipObj::Pattern makes for them.
        if (node->kind == TZipNode::Archive)
            return pages_ ? pages_->FirstPath() : QString();
        return TZipObj::Pattern(node);
    }
    if (focus == Focus::List && properties_) {
        const QModelIndex at = properties_->List()->currentIndex();
        if (!at.isValid())
            return {};
        const ZipListRow& row = listModel_->Row(at.row());
        // A list row's entry is its folder path joined with its name.
        return row.Path + row.Name;
    }
    return {};
}

void ZipCommands::Browse(BrowseWith program) {
    if (!archives_.SelectedZip() || archives_.Busy())
        return;
    const QString programPath = BrowseProgram(program);
    // A named program that cannot be found ends the command; only the default handler needs no
    // program.
    if (program != BrowseWith::Default && programPath.isEmpty())
        return;
    // The pages tree is browsed in the Browse view, not by the browse commands.
    const QString entry = focus_ == Focus::Pages ? QString() : BrowseEntry(focus_);
    if (entry.isEmpty())
        return;
    // PrepareBrowse yields the local file to open; an empty result ends the command.
    QString file = archives_.PrepareBrowse(entry);
    if (file.isEmpty())
        return;
    // A folder node opens its folder of the extracted copy.
    if (entry.endsWith(QLatin1String("*.*")))
        file.chop(3);
    Launch(programPath, file);
}

QString ZipCommands::BrowseProgram(BrowseWith program) {
    static const QStringList editors{
        "gnome-text-editor", "gedit", "mousepad", "kate", "kwrite", "xed", "pluma", "featherpad", "leafpad"};
    if (program == BrowseWith::Default)
        return {};
    // Any choice other than Default and Notepad that is not InternetExplorer asks for the
    // NetscapeNavigator program.
    if (program != BrowseWith::Notepad)
        return BrowserPrograms::Program(program == BrowseWith::InternetExplorer
                                            ? BrowserPrograms::InternetExplorer
                                            : BrowserPrograms::NetscapeNavigator);
    // Notepad maps to the first editor in the list that is found on the search path; if none is
    // found the path is empty.
    for (const QString& name : editors) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool ZipCommands::BrowseAvailable(BrowseWith program) {
    // The default handler always counts as available; any other choice counts only when its
    // program is found.
    return program == BrowseWith::Default || !BrowseProgram(program).isEmpty();
}

bool ZipCommands::AskAbort() {
    if (app_.messages().show(MessageKind::Confirmation, QStringLiteral("Abort the current zip operation?"),
                             {MessageButton::Yes, MessageButton::No}) != MessageButton::Yes)
        return false;
    // Only a Yes sets the zip component's abort flag; setting the flag is all this does.
    archives_.Zip.Abort = true;
    return true;
}

bool ZipCommands::ExtractForBrowsing(const QString& archivePath) {
    if (archivePath.isEmpty() || archives_.Busy())
        return false;
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(archivePath));
    archives_.OpenZip(path);
    // While another task's download is packed its archive keeps the selection.
    TZipObj* zip = archives_.SelectedZip();
    if (!zip || zip->ZipPath != path)
        return false;
    // A result of 2 from the extraction counts as failure, and any other result as success.
    return archives_.ExtractForBrowsing() != 2;
}

QString ZipCommands::BrowseSelection(bool fromPages) {
    if (!archives_.SelectedZip() || archives_.Busy())
        return {};
    // Unlike Browse, the entry can come from the pages view, and the prepared path is returned
    // rather than launched.
    const QString entry = BrowseEntry(fromPages ? Focus::Pages : Focus::Tree);
    if (entry.isEmpty())
        return {};
    QString file = archives_.PrepareBrowse(entry);
    // A folder node shows its folder of the extracted copy.
    if (entry.endsWith(QLatin1String("*.*")))
        file.chop(3);
    return file;
}
