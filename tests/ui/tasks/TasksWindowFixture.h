#pragma once

#include "schedule/TaskListFixture.h"
#include "ui/tasks/TFormScheduler.h"
#include "ui/tasks/TaskListModel.h"

#include "platform/WebLauncher.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QTreeView>
#include <memory>

// The task list window over a task list with fake run control and a trash folder of the test's
// own. Dialogs are answered by `answer`, which gets each dialog the window opens.
class TasksWindowFixture : public TaskListFixture {
protected:
    // Records what the window opens in the default browser.
    class RecordingWeb final : public WebLauncher {
    public:
        bool open(const QString& address) override {
            opened.append(address);
            return true;
        }
        QStringList opened;
    };

    void SetUp() override {
        // The engine of every start has a web launcher the test can read.
        engine.reset();
        EngineContext::Options options;
        options.folders = AppFolders::under(root.path());
        options.messages = &messages;
        options.clock = &clock;
        options.dateFormat = format;
        options.web = &web;
        engine = std::make_unique<EngineContext>(options);
    }

    void TearDown() override {
        form.reset();
        TaskListFixture::TearDown();
    }

    TFormScheduler& OpenForm() {
        list = std::make_unique<TaskList>(app(), &runs);
        runs.list = list.get();
        list->setDisplay(display);
        list->setTrash([this](const QString& path, QString*) {
            trashed.append(QFileInfo(path).fileName());
            return QFile::remove(path);
        });
        form = std::make_unique<TFormScheduler>(app(), *list);
        form->setDialogRunner([this](QDialog& dialog) {
            ++dialogs;
            return answer ? answer(dialog) : int(QDialog::Rejected);
        });
        form->setProgramStarter([this](const QString& program, const QStringList& args) {
            started.append(program + " " + args.join(' '));
            return true;
        });
        form->setBrowserFinder([](int kind) { return kind == 0 ? QString("/usr/bin/browser-one") : QString(); });
        form->resize(900, 400);
        form->show();
        return *form;
    }

    QTreeView* View() const { return form->findChild<QTreeView*>("lvTasks"); }
    QComboBox* Category() const { return form->findChild<QComboBox*>("cmbCategory"); }
    QAbstractButton* Button(const char* name) const { return form->findChild<QAbstractButton*>(name); }
    QAction* Action(const char* name) const { return form->findChild<QAction*>(name); }
    QString Cell(int row, int column) const {
        return form->model().index(row, column).data().toString();
    }

    QStringList Rows() const {
        QStringList names;
        for (int i = 0; i < form->model().rowCount(); ++i)
            names.append(Cell(i, 0));
        return names;
    }

    void SelectRows(const QList<int>& rows) {
        View()->clearSelection();
        for (int row : rows)
            View()->selectionModel()->select(form->model().index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    RecordingWeb web;
    // How the list shows dates and times (the user's format).
    DateTimeDisplay display{"MM/dd/yyyy", "HH:mm:ss"};
    std::unique_ptr<TFormScheduler> form;
    std::function<int(QDialog&)> answer;
    int dialogs = 0;
    QStringList started;
};
