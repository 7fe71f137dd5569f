/*
 * Exercises the task editor dialog on tasks built like quick-created ones, and the tasks window
 * that opens it to create, edit and add tasks. Dialogs opened by the editor go through a runner
 * installed by Open, which counts each one and hands it to the test's answer callback, so account
 * and schedule dialogs are filled in and closed in code instead of blocking. Window tests set the
 * same answer callback. Tests type into controls found by object name, press OK and then read the
 * editor, the task's fields, the message sink and the task files on disk. The checks cover address
 * completion, the order of OK's validations, name suggestions, profile switching, the schedule
 * choice, account prompts, file moves on edit and keyboard order.
 */
#include "ui/tasks/TasksWindowFixture.h"

#include "engine/run/QuickTask.h"

#include "ui/tasks/TdlgEditTask.h"
#include "ui/tasks/TdlgUserNamePassword.h"

#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

class TaskEditorTest : public TasksWindowFixture {
protected:
    // A task as the quick creation makes it: no file yet, a zip in the downloads folder.
    TTKTask& NewTask(const QByteArray& url = "http://127.0.0.1/site/") {
        // The task is owned by the fixture, and each call replaces the one made before.
        task = std::make_unique<TTKTask>(app());
        task->TaskName = "site";
        task->URL = url;
        task->FilePath = app().TasksFolder + "General/site.tkt";
        task->Destination = app().GetDownloadsFolder() + "site.zip";
        task->Profile.ProfileName = "Custom";
        return *task;
    }

    TdlgEditTask& Open(TTKTask& t, const char* caption) {
        // The editor edits the given task in place; the caption sets the window title and, as the
        // tests show, whether names are suggested while typing (Create New Task) or left alone
        // (Edit Task).
        editor = std::make_unique<TdlgEditTask>(app(), t, QString::fromLatin1(caption),
                                                DateTimeDisplay("MM/dd/yyyy", "HH:mm:ss"));
        // Nested dialogs never run modally here: each is counted in dialogs and handed to answer,
        // and with no answer set it is treated as Cancel.
        editor->setDialogRunner([this](QDialog& dialog) {
            ++dialogs;
            return answer ? answer(dialog) : int(QDialog::Rejected);
        });
        return *editor;
    }

    template <typename T>
    T* Find(const char* name) const {
        T* found = editor->findChild<T*>(name);
        // A missing control is reported by name as a test failure.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
    void Click(const char* name) { Find<QAbstractButton>(name)->click(); }
    // OK runs the editor's checks; when any check refuses, the dialog is not accepted and the
    // result stays Rejected.
    bool Ok() {
        Click("btnOK");
        return editor->result() == QDialog::Accepted;
    }

    std::unique_ptr<TTKTask> task;
    std::unique_ptr<TdlgEditTask> editor;
};

TEST_F(TaskEditorTest, OpensOnTheTasksValuesWithItsPagesAndSchedule) {
    TTKTask& t = NewTask();
    // Intranet mode with a folder destination, plus a user name and password, should open with the
    // intranet choice selected and the account box ticked.
    t.IntranetMode = true;
    t.Destination = root.path() + "/web/";
    t.UserName = "ann";
    t.Password = "secret";
    Open(t, "Create New Task");
    EXPECT_EQ(editor->windowTitle(), "Create New Task");
    EXPECT_EQ(Edit("edTaskName")->text(), "site");
    EXPECT_EQ(Combo("cmbURL")->currentText(), "http://127.0.0.1/site/");
    EXPECT_EQ(Combo("cmbTaskCategory")->currentText(), "General");
    EXPECT_TRUE(Find<QCheckBox>("cbUserNamePassword")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>("rbIntranet")->isChecked());
    EXPECT_EQ(Edit("edIntranetFolder")->text(), root.path() + "/web/");
    // In intranet mode the zip filename field is disabled.
    EXPECT_FALSE(Edit("edFileName")->isEnabled());
    EXPECT_EQ(Combo("cmbProfile")->itemText(0), "Custom");
    EXPECT_EQ(Combo("cmbProfile")->itemText(1), "Current Directory");
    EXPECT_EQ(Combo("cmbProfile")->currentText(), "Custom");
    EXPECT_TRUE(Find<QRadioButton>("rbAll")->isChecked()) << "a new custom task shows all levels";
    EXPECT_TRUE(Find<QRadioButton>("rbScheduleLater")->isChecked());

    // The page list and the stacked widget share indexes, so selecting row 3 shows page 3.
    auto* pages = Find<QListWidget>("ListView1");
    QStringList captions;
    for (int i = 0; i < pages->count(); ++i)
        captions.append(pages->item(i)->text());
    EXPECT_EQ(captions, (QStringList{"Starting address", "Save to", "Filetypes", "Followed Links",
                                     "Followed Links (Adv)", "URL Filters", "Link Conversion", "Schedule"}));
    pages->setCurrentRow(3);
    EXPECT_EQ(Find<QStackedWidget>("PageControl1")->currentIndex(), 3);
    // The marker moved from the first entry to the shown page's.
    EXPECT_NE(pages->item(3)->icon().cacheKey(), pages->item(0)->icon().cacheKey());
    EXPECT_EQ(pages->item(0)->icon().cacheKey(), pages->item(1)->icon().cacheKey());
    // The profile panel's controls stand on the editor's pages.
    EXPECT_TRUE(Find<QWidget>("pgLinks")->isAncestorOf(Find<QRadioButton>("rbPagesAnywhere")));
    EXPECT_TRUE(Find<QWidget>("pgSaveTo")->isAncestorOf(Find<QCheckBox>("cbUseStartPageTitle")));
    EXPECT_EQ(Find<QCheckBox>("cbUseStartPageTitle")->text(), "Rename zip file to start page title");
}

TEST_F(TaskEditorTest, TheStartAddressIsCompletedOrRefused) {
    const struct {
        const char* typed;
        const char* shown; // empty: refused
        bool secure = false; // secure sites allowed
    } cases[] = {
        {"127.0.0.1/docs", "http://127.0.0.1/docs/"},
        {"http://127.0.0.1/a/page.htm", "http://127.0.0.1/a/page.htm"},
        {"ftp://127.0.0.1/files/", ""},
        {"https://127.0.0.1/", ""},
        {"https://127.0.0.1/a", "https://127.0.0.1/a/", true},
        {"file:///tmp/page.htm", ""},
    };
    for (const auto& c : cases) {
        // Each case starts clean: the secure-sites switch is set for it, old messages are cleared,
        // and the task file an earlier accepted case saved is removed so the name site never
        // raises the replace question.
        app().AllowSecureSites = c.secure;
        messages.clear();
        QFile::remove(app().TasksFolder + "General/site.tkt");
        Open(NewTask(), "Create New Task");
        Combo("cmbURL")->setEditText(c.typed);
        Edit("edTaskName")->setText("site");
        const bool accepted = Ok();
        // A non-empty expected address means the case must be accepted.
        EXPECT_EQ(accepted, *c.shown != 0) << c.typed;
        if (accepted) {
            EXPECT_EQ(Combo("cmbURL")->currentText(), c.shown);
            EXPECT_EQ(task->URL, c.shown);
            EXPECT_TRUE(messages.texts().isEmpty());
        } else {
            // An https address while secure sites are off says how to allow them.
            const QString reason = QByteArray(c.typed).startsWith("https") ? SecureSitesOffText()
                                                                           : "A valid Internet address (URL) is required";
            EXPECT_EQ(messages.texts(), QStringList{reason}) << c.typed;
            // A refused address leaves nothing at the task's file path.
            EXPECT_FALSE(QFile::exists(task->FilePath));
        }
    }
}

TEST_F(TaskEditorTest, ChecksInOrderNameThenReplaceThenDestination) {
    // A task named taken already exists in the default category, so reusing that name asks whether
    // to replace it.
    WriteTask("taken");
    Open(NewTask(), "Add a Task");
    Edit("edTaskName")->clear();
    EXPECT_FALSE(Ok());
    EXPECT_EQ(messages.texts().last(), "A name for this Tarvik task is required.");

    Edit("edTaskName")->setText("taken");
    // Answering No to the replace question refuses OK.
    messages.answerNext(MessageButton::No);
    EXPECT_FALSE(Ok());
    EXPECT_EQ(messages.texts().last(), "A Task with this name already exists. Do you want to replace it?");

    const QString zip = root.path() + "/out/";
    QDir().mkpath(zip);
    // The replace question is asked again on every OK while the name still exists, so each bad zip
    // path is tried after answering Yes; a relative name, a folder with only .zip, and a bare
    // folder all get the same message.
    for (const QString& bad : {QString("relative.zip"), zip + ".zip", zip}) {
        messages.answerNext(MessageButton::Yes);
        Edit("edFileName")->setText(bad);
        EXPECT_FALSE(Ok()) << bad.toStdString();
        EXPECT_EQ(messages.texts().last(),
                  "A valid Zip filename is required.\nHint:  Tarvik requires the full path and filename.");
    }
    messages.answerNext(MessageButton::Yes);
    // A full path without an extension is taken, and .zip is appended both in the field and in the
    // task's destination.
    Edit("edFileName")->setText(zip + "mysite");
    EXPECT_TRUE(Ok());
    EXPECT_EQ(Edit("edFileName")->text(), zip + "mysite.zip");
    EXPECT_EQ(task->Destination, zip + "mysite.zip");
    EXPECT_TRUE(editor->ReplacedExisting());

    // A fresh editor checks the intranet folder: a relative folder is refused, and a full one is
    // stored with a trailing slash and turns intranet mode on.
    Open(NewTask(), "Create New Task");
    Click("rbIntranet");
    Edit("edIntranetFolder")->setText("web");
    EXPECT_FALSE(Ok());
    EXPECT_EQ(messages.texts().last(),
              "A valid Intranet Folder is required.\nHint:  Tarvik requires the full path to the Intranet Folder.");
    Edit("edIntranetFolder")->setText(root.path() + "/web");
    EXPECT_TRUE(Ok());
    EXPECT_EQ(task->Destination, root.path() + "/web/");
    EXPECT_TRUE(task->IntranetMode);
}

TEST_F(TaskEditorTest, NamesAreSuggestedOnlyWhileNotEditing) {
    // An existing General task already holds the name the address suggests, so the suggestion gets
    // a (0) suffix, while the zip name keeps the plain suggestion.
    WriteTask("127_0");
    Open(NewTask(), "Create New Task");
    Combo("cmbURL")->setEditText("http://127.0.0.1/other/");
    EXPECT_EQ(Edit("edTaskName")->text(), "127_0(0)") << "unique in the category";
    EXPECT_EQ(Edit("edFileName")->text(), app().GetDownloadsFolder() + "127_0.zip");
    // Switching to the Work category, where the plain name is free, drops the suffix.
    Combo("cmbTaskCategory")->setEditText("Work");
    EXPECT_EQ(Edit("edTaskName")->text(), "127_0");

    // Under the Edit Task caption the same typing leaves both the name and the zip path as they
    // were.
    Open(NewTask(), "Edit Task");
    Combo("cmbURL")->setEditText("http://127.0.0.1/other/");
    EXPECT_EQ(Edit("edTaskName")->text(), "site");
    EXPECT_EQ(Edit("edFileName")->text(), app().GetDownloadsFolder() + "site.zip");
}

TEST_F(TaskEditorTest, RuleChangesSwitchTheProfileToCustomButConversionsDoNot) {
    TTKTask& t = NewTask();
    t.Profile.ProfileName = "Current Directory";
    Open(t, "Edit Task");
    Combo("cmbProfile")->setCurrentText("Current Directory");
    EXPECT_EQ(Combo("cmbProfile")->currentText(), "Current Directory");
    // Link-conversion choices do not count as rule changes, so the named profile stays; choosing
    // where pages may be followed from does count, and the profile becomes Custom.
    Click("rbConvertUnfollowedAll");
    Click("rbConvertFollowedNone");
    EXPECT_EQ(Combo("cmbProfile")->currentText(), "Current Directory");
    Click("rbPagesAnywhere");
    EXPECT_EQ(Combo("cmbProfile")->currentText(), "Custom");

    // Choosing a named profile fills the pages from its file, which is not a change of the user's.
    const int index = Combo("cmbProfile")->findText("Current Directory");
    Combo("cmbProfile")->setCurrentIndex(index);
    // setCurrentIndex from code does not emit activated, which Qt sends only for a user's choice,
    // so the signal is emitted by hand to take the same path a user's pick would.
    emit Combo("cmbProfile")->activated(index);
    EXPECT_EQ(Combo("cmbProfile")->currentText(), "Current Directory");
    EXPECT_TRUE(Find<QRadioButton>("rbPagesDir")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("cbAggressiveParser")->isChecked());
    // Ticking the parser box turns the profile to Custom; it is ticked back and the parse choice
    // changed before saving.
    Click("cbAggressiveParser");
    EXPECT_EQ(Combo("cmbProfile")->currentText(), "Custom");
    Click("cbAggressiveParser");
    Click("rbParseWholePage");
    EXPECT_TRUE(Ok());
    // Custom is saved with the values now on the pages, including those the named profile filled
    // in.
    EXPECT_EQ(task->Profile.ProfileName, "Custom");
    EXPECT_EQ(task->Profile.AggressiveParser, 2);
    EXPECT_EQ(task->Profile.PageLocation, 0);
    EXPECT_EQ(task->Profile.ConvertFollowedLinks, 1) << "the profile's choice came back with it";
}

TEST_F(TaskEditorTest, TheScheduleIsTheLastChoiceOfThePage) {
    // The file is written as scheduled daily, but what the editor's schedule page holds decides
    // what is saved.
    const QString path = WriteTask("site", "General", tsScheduled, "Daily at 08:00:00", 46000);
    TTKTask& t = NewTask();
    t.FilePath = path;
    t.Load();
    t.Destination = app().GetDownloadsFolder() + "site.zip";
    // Every schedule dialog opened from the page is answered with 24 December 2026 at 18:30 and
    // OK.
    answer = [](QDialog& dialog) {
        dialog.findChild<QDateEdit*>("dtAtDate")->setDate(QDate(2026, 12, 24));
        dialog.findChild<QTimeEdit*>("dtAtTime")->setTime(QTime(18, 30));
        dialog.findChild<QAbstractButton*>("btnOK")->click();
        return dialog.result();
    };
    const struct {
        QList<const char*> clicks;
        int status;
        QByteArray schedule;
    } cases[] = {
        {{}, tsUnscheduled, ""},
        {{"btnSchedule"}, tsScheduled, "12/24/2026 18:30"},
        {{"btnSchedule", "rbScheduleNow"}, tsScheduled, "Now"},
        {{"btnSchedule", "rbScheduleLater"}, tsUnscheduled, ""},
    };
    // The same task is reopened for each case, so each case starts from what the one before it
    // saved.
    for (const auto& c : cases) {
        Open(t, "Edit Task");
        // OK without touching the schedule leaves the task unscheduled with no text; btnSchedule
        // stores the dialog's moment, and a radio clicked afterwards replaces it with Now or
        // clears it again.
        for (const char* name : c.clicks)
            Click(name);
        ASSERT_TRUE(Ok());
        EXPECT_EQ(t.Status, c.status) << c.clicks.size();
        EXPECT_EQ(t.Schedule, c.schedule) << c.clicks.size();
        // Only the dated case has a next run to check, read back as 18:30 on 24 December.
        if (c.schedule.startsWith("12/"))
            EXPECT_EQ(FromTDateTime(t.NextRun), QDateTime(QDate(2026, 12, 24), QTime(18, 30)));
    }
}

TEST_F(TaskEditorTest, TheAccountDialogIsAskedWhenTheBoxIsTickedEmpty) {
    Open(NewTask(), "Create New Task");
    // seen records the dialog the runner received, so the test can check it was the account
    // dialog.
    TdlgUserNamePassword* seen = nullptr;
    answer = [&](QDialog& dialog) {
        seen = qobject_cast<TdlgUserNamePassword*>(&dialog);
        return int(QDialog::Rejected);
    };
    // Ticking the box while the user name and password are empty opens the account dialog, and
    // Cancel there leaves the box unticked.
    Click("cbUserNamePassword");
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->windowTitle(), "Account/Password");
    EXPECT_FALSE(Find<QCheckBox>("cbUserNamePassword")->isChecked()) << "Cancel unticks it";
    answer = [&](QDialog& dialog) {
        // OK in the account dialog stays disabled until both the user name and the password hold
        // text, and the password field masks what is typed.
        auto* ok = dialog.findChild<QPushButton*>("btnOK");
        EXPECT_FALSE(ok->isEnabled());
        dialog.findChild<QLineEdit*>("edUserName")->setText("ann");
        EXPECT_FALSE(ok->isEnabled());
        dialog.findChild<QLineEdit*>("edPassword")->setText("secret");
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_EQ(dialog.findChild<QLineEdit*>("edPassword")->echoMode(), QLineEdit::Password);
        return int(QDialog::Accepted);
    };
    // The account button opens the same dialog; accepting it ticks the box, and the values reach
    // the task when the editor's OK is pressed.
    Click("btnUserNamePassword");
    EXPECT_TRUE(Find<QCheckBox>("cbUserNamePassword")->isChecked());
    EXPECT_TRUE(Ok());
    EXPECT_EQ(task->UserName, "ann");
    EXPECT_EQ(task->Password, "secret");
}

TEST_F(TaskEditorTest, EditingMovesOnlyTheTasksOwnFilesAndTheListFollows) {
    // Work holds a task scheduled to run now and put in the queue, and General holds another task
    // of the same name.
    const QString work = WriteTask("Site", "Work", tsScheduled, "Now");
    WriteQueue(work);
    const QString other = WriteTask("Site", "General"); // another task of the same name
    OpenForm();
    Category()->setEditText("Active Tasks");
    ASSERT_EQ(Rows(), QStringList{"Site"});
    // Only the editor is answered, moving the task to Archive under a new name and zip path; any
    // other dialog is cancelled.
    answer = [](QDialog& dialog) {
        if (dialog.windowTitle() != "Edit Task")
            return int(QDialog::Rejected);
        dialog.findChild<QComboBox*>("cmbTaskCategory")->setEditText("Archive");
        dialog.findChild<QLineEdit*>("edTaskName")->setText("Moved");
        dialog.findChild<QLineEdit*>("edFileName")->setText("/tmp/moved.zip");
        dialog.findChild<QAbstractButton*>("btnOK")->click();
        return dialog.result();
    };
    list->TaskAt(0)->Status = tsIncomplete; // Edit is offered for tasks that are not scheduled
    list->TaskAt(0)->Save();
    SelectRows({0});
    Button("btnEdit")->click();
    // Editing moves both the task file and its .dwn file from Work to Archive under the new name.
    EXPECT_FALSE(QFile::exists(work));
    EXPECT_FALSE(QFile::exists(app().TasksFolder + "Work/Site.dwn"));
    EXPECT_TRUE(QFile::exists(app().TasksFolder + "Archive/Moved.tkt"));
    EXPECT_TRUE(QFile::exists(app().TasksFolder + "Archive/Moved.dwn"));
    EXPECT_TRUE(QFile::exists(other)) << "a same-named task of the last category is left alone";
    // The window switches to the task's new category and lists the task there.
    EXPECT_EQ(Category()->currentText(), "Archive");
    EXPECT_EQ(Rows(), QStringList{"Moved"});
}

TEST_F(TaskEditorTest, ANewTaskIsListedInItsCategoryAndCancelForgetsIt) {
    OpenForm();
    answer = [](QDialog& dialog) {
        dialog.findChild<QComboBox*>("cmbTaskCategory")->setEditText("Work");
        dialog.findChild<QAbstractButton*>("rbScheduleNow")->click();
        dialog.findChild<QAbstractButton*>("btnOK")->click();
        return dialog.result();
    };
    // The task is made on the heap and handed to CreateTask, which opens the editor through
    // answer; afterwards the same pointer is the selected task.
    auto* fresh = new TTKTask(app());
    fresh->URL = "http://127.0.0.1/fresh/";
    fresh->TaskName = "fresh";
    fresh->Destination = app().GetDownloadsFolder() + "fresh.zip";
    EXPECT_TRUE(form->CreateTask(fresh));
    EXPECT_EQ(Category()->currentText(), "Work");
    // The category box suggests a name unique in the chosen category, as the address box does.
    EXPECT_EQ(Rows(), QStringList{"127_0"});
    EXPECT_EQ(form->SelectedTask(), fresh);
    // One schedule tick starts the task, because the editor was answered with Run Now.
    list->ScheduleTick();
    EXPECT_EQ(runs.started, QStringList{"127_0"});

    answer = [](QDialog&) { return int(QDialog::Rejected); };
    // Adding from a file opens the editor too; cancelling it makes the call return false and
    // leaves the list unchanged.
    EXPECT_FALSE(form->AddTaskFromFile(app().TasksFolder + "Work/127_0.tkt"));
    EXPECT_EQ(Rows(), QStringList{"127_0"});
}

// On every page the keyboard goes from the page list through the page's controls before it
// reaches the buttons at the bottom.
TEST_F(TaskEditorTest, TheKeyboardGoesThroughAPageBeforeTheButtons) {
    TdlgEditTask& dlg = Open(NewTask(), TdlgEditTask::kCreateNewTask);
    dlg.show();
    auto* list = Find<QListWidget>("ListView1");
    auto* pages = Find<QStackedWidget>("PageControl1");
    for (int page = 0; page < list->count(); ++page) {
        list->setCurrentRow(page);
        QStringList order;
        // The focus chain is walked from the page list all the way around back to it, keeping only
        // controls that take Tab focus, are enabled and are visible within the dialog.
        QWidget* w = list;
        do {
            w = w->nextInFocusChain();
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(&dlg))
                order.append(w->objectName());
        } while (w != list);
        const QStringList buttons = {"btnOK", "btnCancel", "btnReset"};
        // OK, Cancel and Reset must follow one another in that order within the Tab order.
        ASSERT_EQ(order.mid(order.indexOf("btnOK"), 3), buttons) << order.join(' ').toStdString();
        // Every named control on the shown page that Tab can reach must come before OK.
        for (QWidget* control : pages->currentWidget()->findChildren<QWidget*>())
            if ((control->focusPolicy() & Qt::TabFocus) && control->isEnabled() && control->isVisibleTo(&dlg) &&
                !control->objectName().isEmpty())
                EXPECT_LT(order.indexOf(control->objectName()), order.indexOf("btnOK"))
                    << control->objectName().toStdString() << " on page " << page;
    }
}
