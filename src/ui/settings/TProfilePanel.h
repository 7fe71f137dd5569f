#pragma once

#include "ui/settings/DialogRunner.h"

#include <QByteArray>
#include <QList>
#include <QWidget>
#include <memory>

class MessageSink;
class QListWidget;
class QMenu;
class QTreeWidgetItem;
class RegistryStore;
class TTKProfile;

namespace Ui {
class TProfilePanel;
}

// The controls of one profile: rename to the start page's title, the file type tree with "All"
// and the group maintenance buttons, the depth, the page and resource locations, and the include
// and exclude address filters. The profile editor shows it whole; the task editor may move its
// sections onto its own pages (the panel keeps driving them wherever they sit).
//
// The panel holds no profile: ShowProfile fills the controls from one, CollectProfile writes the
// controls back into one and leaves the fields without a control as they were.
class TProfilePanel : public QWidget {
    Q_OBJECT
public:
    enum class Section { Rename, FileTypes, Links, Filters };
    // Tick images of the file type tree.
    enum Tick { NoTick = 0, Unticked = 1, Ticked = 2, PartlyTicked = 3 };

    TProfilePanel(RegistryStore& store, MessageSink& messages, QWidget* parent = nullptr);
    ~TProfilePanel() override;

    QWidget* section(Section which) const;
    void setDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }

    // While set, changes to the controls are the program's own and raise no change signal.
    bool isLoading() const { return loading_; }
    void setLoading(bool loading) { loading_ = loading; }

    // Fills every control from the profile with the loading flag set; it is clear afterwards.
    void ShowProfile(const TTKProfile& profile);
    // Copies the controls into the profile (all fields but the name and those without a control).
    void CollectProfile(TTKProfile& profile) const;

    // Rebuilds the tree from the stored groups, ticking the extensions in `ticked` (any case);
    // "All" is ticked exactly when the list is empty.
    void FillFileTypeTree(const QList<QByteArray>& ticked);
    // The ticked extensions, top to bottom.
    QList<QByteArray> TickedFileTypes() const;
    static int TickOf(const QTreeWidgetItem* node);
    // What a press on a node's tick image does.
    void ToggleTick(QTreeWidgetItem* node);
    // Names of the nodes that can never be deleted.
    static bool IsProtectedNode(const QString& text);

signals:
    // Every change the user makes (the profile now differs from what was shown).
    void changed();
    // A change to the download rules themselves: every change except editing or removing a filter.
    // A task whose rules change this way no longer follows its named profile.
    void rulesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Dirty(bool rules);
    void SetTick(QTreeWidgetItem* node, int tick);
    void UpdateGroupTick(QTreeWidgetItem* group);
    void UpdateFileTypeButtons();
    void RebuildKeepingTicks();
    void NewFileType();
    void EditFileType();
    void DeleteFileType();
    void AddFilter(QListWidget* list, int kind, const QString& marker);
    void EditFilter(QListWidget* list);
    void RemoveFilter(QListWidget* list);
    void UpdateFilterButtons();

    RegistryStore& store_;
    MessageSink& messages_;
    std::unique_ptr<Ui::TProfilePanel> ui;
    QMenu* pmiIncFilter_;
    QMenu* pmiExFilter_;
    DialogRunner runDialog_ = ModalDialogRunner();
    bool loading_ = false;
};
