#pragma once

#include "ui/shared/BrowserPrograms.h"

#include <QWidget>

#include <functional>

class ExploreModel;
class QAction;
class QMenu;
class QTreeView;
class TarvikEngine;
class TaskQueue;
class TTKQItem;
class TTKTask;

// The "Explore" view: every item of the current task's queue with its state, title, address,
// type, size, date, result, level and referrer; the marks that say what the next run does with
// each item, and the commands that open an item in a browser, online or from the copy.
class TFormExplore : public QWidget {
    Q_OBJECT
public:
    enum class BrowseWith { DefaultBrowser, OfflineInternetExplorer, OfflineNetscapeNavigator,
                            OnlineInternetExplorer, OnlineNetscapeNavigator };

    // Follows the settings' current task from now on.
    explicit TFormExplore(TarvikEngine& engine, QWidget* parent = nullptr);
    ~TFormExplore() override;

    // The task whose queue is listed; its queue shows its items here. With `open`, a queue that
    // holds no items yet is read from its file.
    void SetExploreTask(TTKTask* task, bool open = false);
    TTKTask* ExploreTask() const;
    // Empties the list.
    void ClearExplore();
    // Enables the commands that need a selected row.
    void UpdateExploreMenu();

    // The mark commands of the pop-up menu.
    void MarkDownloadSelected();
    void MarkDownloadAll();
    void MarkDownloadAllErrors();
    void MarkDownloadAllUnmarked();
    void MarkUpdateSelected();
    void MarkUpdateAll();
    void MarkMapSelected();
    void MarkMapAll();
    void UnmarkSelected();
    void UnmarkAll();
    // A press on a row's mark image: a waiting item's mark toggles between 0 and 1.
    void ToggleMark(TTKQItem* item);
    // Opens the selected item as `how` says; nothing without a selected row.
    void Browse(BrowseWith how);

    // How external browsers are started (tests catch the call).
    void SetProgramStarter(BrowserPrograms::Starter starter) { starter_ = std::move(starter); }
    ExploreModel& Model() const { return *model_; }
    QTreeView* List() const { return lvExplore_; }
    QMenu* Menu() const { return popExplore_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    using Qualifies = std::function<bool(const TTKQItem&)>;
    using Change = std::function<void(TaskQueue&, TTKQItem*)>;
    // Applies `change` to the items taken that qualify (details loaded, written back), then
    // saves the task when asked.
    void Apply(bool selected, const Qualifies& qualifies, const Change& change, bool save);
    QList<TTKQItem*> SelectedItems() const;
    TTKQItem* SelectedItem() const;
    void BuildMenu();
    QAction* AddCommand(QMenu* menu, const QString& name, const QString& caption, void (TFormExplore::*command)());

    TarvikEngine& engine_;
    ExploreModel* model_ = nullptr;
    QTreeView* lvExplore_ = nullptr;
    QMenu* popExplore_ = nullptr;
    QList<QMenu*> rowMenus_; // enabled only with a selected row
    BrowserPrograms::Starter starter_;
};
