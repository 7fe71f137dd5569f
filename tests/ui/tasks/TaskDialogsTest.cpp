/*
 * Drives two task dialogs through their widgets, which it finds by object name, and checks what
 * they show and return. The run-task dialog is built from a RunTaskSummary made from a TTKTask,
 * with each case setting the task's status and error counts. The tests then read the dialog's
 * caption, summary texts, choice radios and result. The schedule dialog is opened on the fixture's
 * clock, a month/day/year display and the fixture's message sink. Changing a control of a schedule
 * kind selects that kind and updates the schedule and next-run labels, and OK is refused with a
 * warning when a weekly schedule has no day.
 */
#include "engine/EngineFixture.h"
#include "engine/documents/TTKTask.h"
#include "ui/tasks/TdlgRunTask.h"
#include "ui/tasks/TdlgSchedule.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

// Each summary comes from a task named Site with 10 of 12 pages and 7 of 7 resources saved; only
// the status and the two error counts vary between calls.
class RunTaskDialogTest : public EngineFixture {
protected:
    RunTaskSummary Task(int status, int pageErrors, int resourceErrors) {
        TTKTask task(app());
        task.TaskName = "Site";
        task.Status = status;
        task.PagesSaved = 10;
        task.TotalPages = 12;
        task.ResourcesSaved = 7;
        task.TotalResources = 7;
        task.PageErrors = pageErrors;
        task.ResourceErrors = resourceErrors;
        return RunTaskSummary(task);
    }
};

TEST_F(RunTaskDialogTest, SummaryCaptionAndTextsByTheEarlierRun) {
    const struct {
        int status, pageErrors, resourceErrors;
        const char* description;
        bool recovery;
    } cases[] = {
        {tsStopped, 0, 0, "This task was previously run but is incomplete.", false},
        {tsIncomplete, 1, 0, "This task was previously run but is incomplete.", true},
        {tsZipped, 2, 0, "This task has run to completion but contains some URL's. which failed to download.", true},
        {tsTaskComplete, 0, 0, "This task has successfully run to completion.", false},
    };
    // Across these four runs the Smart Recovery choice is enabled exactly where page errors were
    // left, while Restart is enabled in every case.
    for (const auto& c : cases) {
        TdlgRunTask dialog((Task(c.status, c.pageErrors, c.resourceErrors)));
        EXPECT_EQ(dialog.windowTitle(), "Tarvik - Run Task (Site)");
        EXPECT_EQ(dialog.findChild<QLabel*>("lblSummary")->text(), c.description) << c.status;
        EXPECT_EQ(dialog.findChild<QRadioButton*>("rbSmartRecovery")->isEnabled(), c.recovery) << c.status;
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("rbRestart")->isEnabled());
    }
    // With 10 of 12 pages saved and 2 page errors, the expected rows read Downloaded 8 (10 − 2)
    // and Queued 2 (12 − 10); the Total column adds pages and resources, so 8 + 7 = 15 and 2 + 0 =
    // 2.
    TdlgRunTask dialog((Task(tsZipped, 2, 0)));
    auto* table = dialog.findChild<QTreeWidget*>("lvSummary");
    ASSERT_EQ(table->topLevelItemCount(), 4);
    auto row = [&](int i) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells.append(table->topLevelItem(i)->text(c));
        return cells;
    };
    EXPECT_EQ(row(0), (QStringList{"Downloaded", "8", "7", "15"}));
    EXPECT_EQ(row(1), (QStringList{"Queued", "2", "0", "2"}));
    // New/Modified carries no counts for this run, so all three of its number cells stay empty.
    EXPECT_EQ(row(2), (QStringList{"New/Modified", "", "", ""}));
    EXPECT_EQ(row(3), (QStringList{"Errors", "2", "0", "2"}));
    EXPECT_EQ(table->headerItem()->text(1), "Pages");
    EXPECT_EQ(table->headerItem()->text(3), "Total");
    EXPECT_EQ(table->columnWidth(0), 110);
    EXPECT_EQ(table->columnWidth(2), 55);
}

TEST_F(RunTaskDialogTest, EnterRunsWithResumeAndEachChoiceTellsWhatItDoes) {
    TdlgRunTask dialog((Task(tsIncomplete, 1, 1)));
    auto* desc = dialog.findChild<QLabel*>("lblDesc");
    // Before any click the description already reads Resume's text.
    EXPECT_EQ(desc->text(), "Resumes the task from where it was last stopped.");
    const std::pair<const char*, const char*> radios[] = {
        {"rbRestart", "Reruns the task again from the start."},
        {"rbSmartUpdate", "Reruns the task and downloads only items which are new or have changed."},
        {"rbSmartRecovery", "Retry downloading URL's which have failed"},
        {"rbResume", "Resumes the task from where it was last stopped."},
    };
    // The list ends on rbResume, so Resume is the selected choice when Return is pressed below.
    for (const auto& [name, text] : radios) {
        dialog.findChild<QRadioButton*>(name)->click();
        EXPECT_EQ(desc->text(), text) << name;
    }
    dialog.show();
    // Return accepts the dialog without a button click, and the selected choice maps to the resume
    // run mode.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Choice(), RunTaskSummary::Choice::Resume);
    EXPECT_EQ(RunTaskSummary::RunModeFor(dialog.Choice()), rmResume);

    // A second dialog checks that Cancel rejects the dialog instead of running the task.
    TdlgRunTask cancelled((Task(tsIncomplete, 0, 0)));
    cancelled.show();
    cancelled.findChild<QPushButton*>("btnCancel")->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

class ScheduleDialogWindowTest : public EngineFixture {
protected:
    // Friday 11 December 2026, 10:00 (the fixture's clock is Saturday 12 December).
    TdlgSchedule& Open() {
        // The dialog is kept in the fixture so Find and Label can reach it after Open returns;
        // each Open replaces the previous dialog.
        dialog = std::make_unique<TdlgSchedule>(clock, DateTimeDisplay("MM/dd/yyyy", "HH:mm:ss"), messages);
        return *dialog;
    }
    template <typename T>
    T* Find(const char* name) const {
        return dialog->findChild<T*>(name);
    }
    QString Label(const char* name) const { return Find<QLabel>(name)->text(); }

    std::unique_ptr<TdlgSchedule> dialog;
};

TEST_F(ScheduleDialogWindowTest, OpensOnAtWithTheCurrentMoment) {
    Open();
    EXPECT_EQ(dialog->windowTitle(), "Schedule Task");
    EXPECT_TRUE(Find<QRadioButton>("rbAt")->isChecked());
    EXPECT_EQ(Find<QDateEdit>("dtAtDate")->date(), QDate(2026, 12, 12));
    EXPECT_EQ(Find<QTimeEdit>("dtAtTime")->time(), QTime(10, 0));
    EXPECT_EQ(Find<QTimeEdit>("dtDailyAt")->time(), QTime(12, 0));
    EXPECT_EQ(Find<QTimeEdit>("dtWeeklyAt")->time(), QTime(12, 0));
    // Labels begin with a space and put two spaces between date and time, while the model's
    // ScheduleText has no leading space and says Once instead of Run once.
    EXPECT_EQ(Label("lblSchedule"), " Run once at 12/12/2026  10:00:00");
    EXPECT_EQ(Label("lblNextRun"), " Next Run: 12/12/2026  10:00:00");
    EXPECT_TRUE(Find<QPushButton>("btnOK")->isDefault());
    EXPECT_EQ(Find<QPushButton>("btnOK")->text(), "&OK");
    EXPECT_EQ(dialog->model().ScheduleText(), "Once at 12/12/2026  10:00:00");
    dialog->show();
    // Events are processed after show so that anything run on showing has acted before the fields
    // are read again.
    QApplication::processEvents();
    EXPECT_TRUE(Find<QRadioButton>("rbAt")->isChecked()) << "showing changes no field";
    EXPECT_EQ(Find<QSpinBox>("edHours")->text(), "0");
    EXPECT_EQ(Find<QSpinBox>("edMins")->text(), "0");
}

TEST_F(ScheduleDialogWindowTest, EachControlSelectsItsKind) {
    Open();
    // Setting the daily time selects Daily; 09:30 has already passed at the clock's 10:00, so the
    // next run falls on the following day, 12/13.
    Find<QTimeEdit>("dtDailyAt")->setTime(QTime(9, 30));
    EXPECT_TRUE(Find<QRadioButton>("rbDaily")->isChecked());
    EXPECT_EQ(Label("lblSchedule"), " Run daily at 09:30:00");
    EXPECT_EQ(Label("lblNextRun"), " Next Run: 12/13/2026  09:30:00");

    // Sun is clicked before Mon, yet both texts list Mon first.
    Find<QCheckBox>("cbSun")->click();
    Find<QCheckBox>("cbMon")->click();
    EXPECT_TRUE(Find<QRadioButton>("rbWeekly")->isChecked());
    EXPECT_EQ(dialog->model().ScheduleText(), "Weekly every Mon, Sun at 12:00:00");
    EXPECT_EQ(Label("lblSchedule"), " Run every Mon, Sun of every week at 12:00:00");

    // Changing only the date brings back At, keeping its 10:00 time.
    Find<QDateEdit>("dtAtDate")->setDate(QDate(2026, 12, 1));
    EXPECT_TRUE(Find<QRadioButton>("rbAt")->isChecked());
    EXPECT_EQ(dialog->model().ScheduleText(), "Once at 12/01/2026  10:00:00") << "a past moment is taken";

    // Selecting Every by its radio leaves both spinboxes at 0, so the interval reads 0 hours, 0
    // mins.
    Find<QRadioButton>("rbEvery")->click();
    EXPECT_EQ(dialog->model().ScheduleText(), "Every 0 hours, 0 mins");
}

TEST_F(ScheduleDialogWindowTest, IntervalFieldsArePutRight) {
    Open();
    auto* hours = Find<QSpinBox>("edHours");
    auto* mins = Find<QSpinBox>("edMins");
    // The whole text is selected first so the typed digits replace the 0 instead of joining it.
    hours->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(hours->findChild<QLineEdit*>(), "24");
    EXPECT_TRUE(Find<QRadioButton>("rbEvery")->isChecked());
    // Values past the top come back as the maximum: 24 hours shows 23, and below 75 minutes shows
    // 59.
    EXPECT_EQ(hours->cleanText(), "23");
    mins->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(mins->findChild<QLineEdit*>(), "75");
    EXPECT_EQ(mins->cleanText(), "59");
    EXPECT_EQ(Label("lblSchedule"), " Run every 23 hours, 59 mins");
    // The next run is the clock's 10:00 plus 23 h 59 min, which lands on 09:59 of 12/13.
    EXPECT_EQ(Label("lblNextRun"), " Next Run: 12/13/2026  09:59:00");
    mins->findChild<QLineEdit*>()->selectAll();
    // Deleting the minutes leaves an empty field, which reads back as 0 instead of keeping 59.
    QTest::keyClick(mins->findChild<QLineEdit*>(), Qt::Key_Delete);
    EXPECT_EQ(mins->cleanText(), "0");
    EXPECT_EQ(dialog->model().ScheduleText(), "Every 23 hours, 0 mins");
}

TEST_F(ScheduleDialogWindowTest, AWeeklyScheduleNeedsADay) {
    Open();
    Find<QRadioButton>("rbWeekly")->click();
    // With Weekly selected and no day ticked, OK shows one warning and leaves the dialog Rejected.
    Find<QPushButton>("btnOK")->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    ASSERT_EQ(messages.texts(), QStringList{"A least one day must be selected for a weekly schedule."});
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Warning);
    Find<QCheckBox>("cbSat")->click();
    Find<QPushButton>("btnOK")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Saturday is the clock's own day and 12:00 is still ahead of 10:00, so the next run is the
    // same day at noon.
    EXPECT_EQ(FromTDateTime(dialog->model().NextRunTime()), QDateTime(QDate(2026, 12, 12), QTime(12, 0)));
}
