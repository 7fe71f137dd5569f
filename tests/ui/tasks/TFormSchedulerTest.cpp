/*
 * Exercises the task scheduler window through TasksWindowFixture. Each test writes task files into
 * category folders, opens the form and drives its view, category box, tool bar buttons and pop-up
 * actions, then checks model cells, data roles and TTKTask objects. Fixture members record what
 * would leave the window: started and stopped runs, opened pages, launched commands, trashed
 * files, message texts and dialog answers. Tests compare those lists instead of looking at real
 * effects. Saving a task rewrites its row, so a test changes a TTKTask, saves it and reads the
 * model again.
 */
#include "ui/tasks/TasksWindowFixture.h"

#include "ui/tasks/TdlgRunTask.h"
#include "ui/tasks/TdlgSchedule.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QToolTip>

// Adds helpers that read the command state, find where a row's state icon is, and read tool tips.
class TasksWindowTest : public TasksWindowFixture {
protected:
    // The enabled tool bar buttons and the pop-up's Unschedule, in the tool bar's order.
    QStringList Enabled() const {
        QStringList on;
        // The list is built in a fixed order, so tests compare it as an ordered list. mid(3) drops
        // the "btn" prefix, so "btnSchedule" becomes "Schedule".
        for (const char* name : {"btnRun", "btnStop", "btnBrowse", "btnExplore", "btnEdit", "btnSchedule", "btnDelete"})
            if (Button(name)->isEnabled())
                on.append(QString::fromLatin1(name).mid(3));
        // Unschedule exists only in the pop-up menu, so it always comes last.
        if (Action("pmiUnschedule")->isEnabled())
            on.append("Unschedule");
        return on;
    }

    QPoint IconCentre(int row) const {
        // The state icon is at the left of the caption cell.
        const QRect cell = View()->visualRect(form->model().index(row, 0));
        // A point a fixed distance inside the caption cell's left edge, at the cell's vertical
        // centre.
        return QPoint(cell.left() + 4 + 8, cell.center().y());
    }

    QString HintAt(const QPoint& pos) {
        // Sends a synthetic tool-tip event to the viewport; the hint is the tip's text if a tip
        // became visible, and empty otherwise.
        QHelpEvent help(QEvent::ToolTip, pos, View()->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(View()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

TEST_F(TasksWindowTest, StartUpRepairsTasksLeftRunningAndListsTheLastCategory) {
    // Both tasks are written as still downloading, as a killed program would leave them on disk.
    const QString a = WriteTask("Alpha", "General", tsDownloading, "Now");
    const QString b = WriteTask("Beta", "Work", tsDownloading, "Every 1 hours, 0 mins", 1);
    // SetUp runs again after the files exist, so the start-up repair sees them.
    SetUp(); // the program starts again after it was killed
    OpenForm();
    EXPECT_EQ(Category()->currentText(), "General");
    EXPECT_EQ(Rows(), QStringList{"Alpha"});
    EXPECT_EQ(Cell(0, TaskListRow::StatusColumn), "Incomplete");
    EXPECT_EQ(Cell(0, TaskListRow::ScheduleColumn), "");
    EXPECT_EQ(ActiveFile(), "");
    // Beta is loaded from its file because only the General category is listed; its repair shows
    // that start-up also fixes tasks of categories that are not shown.
    TTKTask beta(app());
    beta.FilePath = b;
    beta.Load();
    EXPECT_EQ(beta.Status, tsIncomplete);
    EXPECT_EQ(beta.Schedule, "");
    QStringList items;
    // The items are read while the pop-up is open.
    Category()->showPopup();
    for (int i = 0; i < Category()->count(); ++i)
        items.append(Category()->itemText(i));
    Category()->hidePopup();
    EXPECT_EQ(items, (QStringList{"Active Tasks", "General", "Work"}));
    EXPECT_EQ(Category()->currentText(), "General");
    EXPECT_EQ(Category()->toolTip(), "Task Category");
}

TEST_F(TasksWindowTest, CategoryBoxShowsItsCategoryAndAnEmptyTextMeansGeneral) {
    WriteTask("One", "General");
    WriteTask("Two", "Work");
    WriteTask("Later", "Work", tsScheduled, "Now");
    OpenForm();
    // Typing a category lists its tasks and records it as LastCategory.
    Category()->setEditText("Work");
    EXPECT_EQ(Rows(), (QStringList{"Later", "Two"}));
    EXPECT_EQ(app().LastCategory, "Work");
    // An empty text lists General and records General.
    Category()->setEditText("");
    EXPECT_EQ(Rows(), QStringList{"One"});
    EXPECT_EQ(app().LastCategory, "General");

    // A scheduled task of another category waits until "Active Tasks" is shown.
    list->ScheduleTick();
    EXPECT_TRUE(runs.started.isEmpty());
    Category()->setEditText("Active Tasks");
    // "Active Tasks" is not recorded as the last category; the previous one stays.
    EXPECT_EQ(app().LastCategory, "General");
    EXPECT_EQ(Rows(), QStringList{"Later"});
    // With "Active Tasks" shown, the scheduled task of Work is due on the next tick.
    list->ScheduleTick();
    EXPECT_EQ(runs.started, QStringList{"Later"});
    EXPECT_EQ(Cell(0, TaskListRow::StatusColumn), "Downloading...");
}

TEST_F(TasksWindowTest, ColumnsColoursAndIconsFollowTheTask) {
    WriteTask("Site");
    OpenForm();
    const QStringList captions = {"Task Name", "Start Page Title", "Status", "Schedule", "Last Run", "Next Run",
                                  "Pages", "Resources", "Errors", "Starting URL", "Destination", "Download Method"};
    const QList<int> widths = {100, 200, 100, 80, 85, 85, 50, 65, 50, 200, 200, 200};
    // Exactly 12 columns, so the loop and the two tables below cover every column.
    ASSERT_EQ(form->model().columnCount(), 12);
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(form->model().headerData(c, Qt::Horizontal).toString(), captions[c]);
        // The listed widths are the least; a column gets more where its usual content needs it.
        EXPECT_GE(View()->columnWidth(c), widths[c]) << c;
    }
    TTKTask* task = list->TaskAt(0);
    // For each status, the row's text colour and the state icon (Stop while downloading, Scheduled
    // when scheduled, Run otherwise).
    const struct {
        int status;
        QColor colour;
        int icon;
    } cases[] = {
        {tsDownloading, QColor(128, 128, 0), TaskListRow::StopIcon},
        {tsTaskComplete, QColor(0, 0, 128), TaskListRow::RunIcon},
        {tsStopped, QColor(128, 128, 128), TaskListRow::RunIcon},
        {tsScheduled, QColor(128, 128, 128), TaskListRow::ScheduledIcon},
        {tsZipped, QColor(0, 0, 128), TaskListRow::RunIcon},
    };
    for (const auto& c : cases) {
        // A save of the task rewrites its row.
        task->Status = c.status;
        // PagesSaved and TotalPages appear in the Pages cell as "saved/total", for example 3 and 5
        // give "3/5".
        task->PagesSaved = 3;
        task->TotalPages = 5;
        task->Save();
        const QModelIndex index = form->model().index(0, 0);
        EXPECT_EQ(index.data(Qt::ForegroundRole).value<QColor>(), c.colour) << c.status;
        EXPECT_EQ(index.data(TaskListModel::StateIconRole).toInt(), c.icon) << c.status;
        EXPECT_FALSE(index.data(Qt::DecorationRole).value<QIcon>().isNull());
        // Only the caption cell carries a picture.
        EXPECT_FALSE(form->model().index(0, 1).data(Qt::DecorationRole).isValid());
        EXPECT_EQ(Cell(0, TaskListRow::StatusColumn), TTKTask::StatusText(c.status));
        EXPECT_EQ(Cell(0, TaskListRow::PagesColumn), "3/5");
    }

    // The tool panel beside the last button shows the panel colour.
    QWidget* toolPanel = form->findChild<QWidget*>("tbTasks");
    ASSERT_NE(toolPanel, nullptr);
    const QImage picture = form->grab().toImage();
    // A point 3 pixels inside the tool panel's right edge at half its height, mapped into the
    // form's picture, which should show the panel colour and not a button.
    const QPoint free = toolPanel->mapTo(form.get(), QPoint(toolPanel->width() - 3, toolPanel->height() / 2));
    EXPECT_EQ(QColor(picture.pixel(free)), QColor::fromRgba(app().PanelColor));
}

// The date columns show whole dates and times at their first widths, whatever the font and the
// user's format; a column the user resized keeps its width when the font changes.
TEST_F(TasksWindowTest, DateColumnsShowWholeMomentsAndKeepTheUsersWidths) {
    // Late moments on two-digit days, one in the month with the longest name.
    for (const QDate& day : {QDate(2026, 12, 28), QDate(2026, 9, 28)}) {
        TTKTask task(app());
        task.FilePath = app().TasksFolder + "General/" + day.toString("MMMM") + ".tkt";
        task.TaskName = day.toString("MMMM");
        task.URL = "http://127.0.0.1/";
        // Times such as 23:59:59 and 22:58:58 give the widest clock texts.
        task.LastRun = ToTDateTime(QDateTime(day, QTime(23, 59, 59)));
        task.NextRun = ToTDateTime(QDateTime(day.addDays(-1), QTime(22, 58, 58)));
        task.Save();
    }
    const QFont original = QApplication::font();
    // Restores the application font when the test ends, even when an ASSERT returns early.
    struct FontBack {
        QFont font;
        ~FontBack() { QApplication::setFont(font); }
    } back{original};
    // Whether the whole text of a cell fits between the cell's margins.
    auto whole = [this](int row, int column) {
        const QString text = Cell(row, column);
        // A cell keeps the focus-frame margin plus one pixel on each side; the text's width plus
        // both margins must not exceed the column width.
        const int margin = View()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, View()) + 1;
        return !text.isEmpty() && View()->fontMetrics().horizontalAdvance(text) + 2 * margin <= View()->columnWidth(column);
    };
    const struct {
        const char* date;
        const char* time;
        int points; // 0: the application's font
    } cases[] = {
        {"MM/dd/yyyy", "HH:mm:ss", 0},
        {"dd/MM/yyyy", "HH:mm:ss", 14},
        {"d MMMM yyyy", "h:mm:ss AP", 11},
        {"yyyy-MM-dd", "HH:mm:ss", 20},
    };
    for (const auto& c : cases) {
        // Each case opens a new form, so the columns are sized from that case's font and date
        // format.
        form.reset();
        QFont font = original;
        if (c.points)
            font.setPointSize(c.points);
        QApplication::setFont(font);
        display = DateTimeDisplay(c.date, c.time);
        OpenForm();
        ASSERT_EQ(form->model().rowCount(), 2);
        for (int row = 0; row < 2; ++row)
            for (int column : {TaskListRow::LastRunColumn, TaskListRow::NextRunColumn})
                EXPECT_TRUE(whole(row, column)) << c.date << " " << c.points << "pt: " << Cell(row, column).toStdString()
                                                << " in " << View()->columnWidth(column) << " pixels";
    }

    // The user widens "Last Run"; a larger font widens "Next Run" but leaves the user's width.
    View()->header()->resizeSection(TaskListRow::LastRunColumn, 400);
    QFont larger = View()->font();
    larger.setPointSize(28);
    // The form's font reaches the view: Next Run grows to fit, while Last Run keeps the 400 pixels
    // set by the user.
    form->setFont(larger);
    EXPECT_EQ(View()->columnWidth(TaskListRow::LastRunColumn), 400);
    EXPECT_TRUE(whole(0, TaskListRow::NextRunColumn)) << View()->columnWidth(TaskListRow::NextRunColumn);
}

TEST_F(TasksWindowTest, CommandsFollowTheFirstSelectedTask) {
    const struct {
        int status;
        QStringList enabled;
    } cases[] = {
        {tsUnscheduled, {"Run", "Browse", "Explore", "Edit", "Schedule", "Delete"}},
        {tsIncomplete, {"Run", "Browse", "Explore", "Edit", "Schedule", "Delete"}},
        {tsTaskComplete, {"Run", "Browse", "Explore", "Edit", "Schedule", "Delete"}},
        {tsScheduled, {"Browse", "Explore", "Unschedule"}},
        {tsDeleted, {"Browse", "Explore"}},
    };
    WriteTask("A");
    WriteTask("B");
    OpenForm();
    // With nothing selected, no command is on.
    EXPECT_EQ(Enabled(), QStringList{});
    EXPECT_FALSE(Action("pmiCopyStartPageURL")->isEnabled());
    QList<TaskCommands> announced;
    // Collects every commandsChanged signal, to show that changes are announced.
    QObject::connect(form.get(), &TFormScheduler::commandsChanged,
                     [&](const TaskCommands& c) { announced.append(c); });
    for (const auto& c : cases) {
        list->TaskAt(0)->Status = c.status;
        list->TaskAt(0)->Save();
        // Row 1 stays unscheduled, so the result shows that row 0's status decides.
        SelectRows({0, 1}); // the first selected row decides
        EXPECT_EQ(Enabled(), c.enabled) << c.status;
        // The pop-up's Run follows the tool bar's Run.
        EXPECT_EQ(Action("pmiRun")->isEnabled(), Button("btnRun")->isEnabled());
    }
    EXPECT_FALSE(announced.isEmpty());
    EXPECT_TRUE(Action("pmiCopyStartPageURL")->isEnabled());
    EXPECT_FALSE(Action("pmiCopyLocalStartPageURL")->isEnabled()) << "not a Personal Intranet task";

    // While a task downloads, its row offers Stop, and Explore is off for every row.
    list->TaskAt(0)->Status = tsUnscheduled;
    list->TaskAt(0)->Save();
    // Row 1 starts downloading through the fixture's run recorder.
    runs.StartTask(*list->TaskAt(1));
    SelectRows({1});
    EXPECT_EQ(Enabled(), (QStringList{"Stop", "Browse"}));
    SelectRows({0});
    // Row 0 keeps its commands except Explore, because another task is downloading.
    EXPECT_EQ(Enabled(), (QStringList{"Run", "Browse", "Edit", "Schedule", "Delete"}));
    View()->clearSelection();
    EXPECT_EQ(Enabled(), QStringList{});
}

TEST_F(TasksWindowTest, DeletingThreeSelectedTasksDeletesAllThree) {
    WriteTask("A");
    WriteTask("B");
    WriteTask("C");
    WriteTask("D");
    OpenForm();
    SelectRows({0, 1, 3});
    // A No answer leaves all four tasks.
    messages.answerNext(MessageButton::No);
    Button("btnDelete")->click();
    EXPECT_EQ(Rows().size(), 4);
    messages.answerNext(MessageButton::Yes);
    Button("btnDelete")->click();
    // The question text ends with a space, and the comparison is exact.
    EXPECT_EQ(messages.texts().last(), "Are you sure you want to delete the selected Task/s? ");
    EXPECT_EQ(Rows(), QStringList{"C"});
    // Each selected task's file goes to the trash, not only the first one's.
    EXPECT_EQ(trashed, (QStringList{"A.tkt", "B.tkt", "D.tkt"}));
    // After the delete, nothing is selected, so every command is off.
    EXPECT_EQ(Enabled(), QStringList{});
}

TEST_F(TasksWindowTest, RenamingInTheRowKeepsTheOldCaptionWhenRefused) {
    WriteTask("Site");
    OpenForm();
    auto rename = [&](const QString& name) {
        // Opens the in-place editor on the caption cell.
        View()->edit(form->model().index(0, 0));
        auto* editor = View()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the delegate commits on a queued call
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the editor goes
    };
    // "?" may not appear in a file name, so the rename is refused: the caption stays, a message
    // explains why and the task file keeps its name.
    rename("What?");
    EXPECT_EQ(Cell(0, 0), "Site");
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_TRUE(messages.texts().last().contains("A file may not contain any of the following characters: "));
    EXPECT_TRUE(QFile::exists(app().TasksFolder + "General/Site.tkt"));
    // An accepted name renames both the caption and the task file.
    rename("Renamed");
    EXPECT_EQ(Cell(0, 0), "Renamed");
    EXPECT_TRUE(QFile::exists(app().TasksFolder + "General/Renamed.tkt"));
}

TEST_F(TasksWindowTest, RunAsksHowToRunATaskThatRanBefore) {
    WriteTask("Fresh");
    const QString ran = WriteTask("Ran", "General", tsStopped);
    // Only "Ran" gets a queue file, which is what makes Run ask how to run it.
    WriteQueue(ran);
    OpenForm();
    QString caption;
    // Answers the Run Task dialog with Smart Update and records its caption.
    answer = [&](QDialog& dialog) {
        caption = dialog.windowTitle();
        dialog.findChild<QRadioButton*>("rbSmartUpdate")->click();
        return int(QDialog::Accepted);
    };
    // Both tasks are selected, so Run acts on each of them.
    SelectRows({0, 1});
    Button("btnRun")->click();
    EXPECT_EQ(dialogs, 1) << "only the task with a queue asks";
    EXPECT_EQ(caption, "Tarvik - Run Task (Ran)");
    TTKTask* again = list->TaskAt(1);
    EXPECT_EQ(again->RunMode, rmSmartUpdate);
    for (int row : {0, 1}) {
        // Both tasks are scheduled to run now, whether or not the dialog was asked.
        EXPECT_EQ(Cell(row, TaskListRow::ScheduleColumn), "Now");
        EXPECT_EQ(form->model().index(row, 0).data(TaskListModel::StateIconRole).toInt(), TaskListRow::ScheduledIcon);
    }
    EXPECT_EQ(Enabled(), (QStringList{"Browse", "Explore", "Unschedule"}));

    // Unschedule sets the chosen task back to unscheduled.
    Action("pmiUnschedule")->trigger();
    EXPECT_EQ(again->Status, tsUnscheduled);
    // From here on the dialog is cancelled, so Run must leave the task as it is.
    answer = [](QDialog&) { return int(QDialog::Rejected); };
    SelectRows({1});
    Action("pmiRun")->trigger();
    EXPECT_EQ(again->Status, tsUnscheduled) << "Cancel changes nothing";
}

TEST_F(TasksWindowTest, TheStateIconRunsOrStopsAndHasItsHint) {
    WriteTask("Site");
    OpenForm();
    const QPoint icon = IconCentre(0);
    // An idle task's icon offers Run.
    EXPECT_EQ(HintAt(icon), "Run");
    const QRect status = View()->visualRect(form->model().index(0, TaskListRow::StatusColumn));
    // The status cell's hint is the task's own hint text.
    EXPECT_EQ(HintAt(status.center()), TaskList::TaskHint(*list->TaskAt(0)));
    HintAt(QPoint(5, View()->viewport()->height() - 5)); // below the rows the hint goes
    // Waits up to two seconds for the tip to hide.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));

    // Clicking the icon of an idle task schedules it; the next tick starts it, and then the icon
    // offers Stop.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, icon);
    QApplication::processEvents();
    EXPECT_EQ(list->TaskAt(0)->Status, tsScheduled);
    EXPECT_EQ(HintAt(icon), "Scheduled");
    list->ScheduleTick();
    ASSERT_EQ(runs.started, QStringList{"Site"});
    EXPECT_EQ(HintAt(icon), "Stop");
    // A second click on the icon of the running task stops it.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, icon);
    QApplication::processEvents();
    EXPECT_EQ(runs.stopped, QStringList{"Site"});
}

TEST_F(TasksWindowTest, ScheduleTakesTheDialogsSchedule) {
    WriteTask("Site");
    OpenForm();
    // Sets the daily time and presses OK; the dialog's own result is passed back.
    answer = [](QDialog& dialog) {
        dialog.findChild<QTimeEdit*>("dtDailyAt")->setTime(QTime(11, 0));
        dialog.findChild<QAbstractButton*>("btnOK")->click();
        return dialog.result();
    };
    SelectRows({0});
    Button("btnSchedule")->click();
    EXPECT_EQ(Cell(0, TaskListRow::ScheduleColumn), "Daily at 11:00:00");
    EXPECT_EQ(Cell(0, TaskListRow::NextRunColumn), "12/12/2026 11:00:00");
    // Taking a schedule also marks the task as scheduled.
    EXPECT_EQ(list->TaskAt(0)->Status, tsScheduled);
}

TEST_F(TasksWindowTest, BrowseShowsTheCopyWhereItLies) {
    const QString site = WriteTask("Site");
    OpenForm();
    TTKTask* task = list->TaskAt(0);
    // In intranet mode the copy lies under the destination, in a folder for the host and one for
    // the task.
    task->IntranetMode = true;
    task->Destination = root.path() + "/intranet/";
    task->Save();
    SelectRows({0});
    const QString start = root.path() + "/intranet/127.0.0.1/Site/index.htm";
    // Emits the view's double-click signal directly, which opens the start page in the integrated
    // viewer.
    View()->doubleClicked(form->model().index(0, 2));
    EXPECT_EQ(web.opened, QStringList{start});
    Action("pmiOfflineInternetExplorer")->trigger();
    // The offline browser entry runs the configured browser's command with the start page's path.
    EXPECT_EQ(started, QStringList{"/usr/bin/browser-one " + start});
    EXPECT_FALSE(Action("pmiOnlineNetscapeNavigator")->isEnabled()) << "no second browser here";
    QByteArray online;
    QObject::connect(form.get(), &TFormScheduler::browseOnlineRequested, [&](const QByteArray& url) { online = url; });
    // The online entry of the integrated browser emits the task's site address instead of opening
    // a file.
    Action("pmiOnlineBrowser")->trigger();
    EXPECT_EQ(online, "http://127.0.0.1/Site/");
    // The online entry of the external browser writes Tarvik.htm into the temporary folder and
    // opens that file.
    Action("pmiOnlineInternetExplorer")->trigger();
    EXPECT_EQ(started.last(), "/usr/bin/browser-one " + app().GetTempFolder() + "Tarvik.htm");
    EXPECT_TRUE(QFile::exists(app().GetTempFolder() + "Tarvik.htm"));
    Action("pmiCopyLocalStartPageURL")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), start);

    // A zip task whose archive is missing offers to run it.
    task->IntranetMode = false;
    task->Destination = root.path() + "/missing.zip";
    task->Save();
    messages.answerNext(MessageButton::Yes);
    Button("btnBrowse")->click();
    EXPECT_EQ(messages.texts().last(),
              "This task has not been run, or its resulting Zip file no longer exists. Run it now?");
    EXPECT_EQ(task->Status, tsScheduled);
    // Nothing more was opened, so web.opened still holds only the page opened above.
    EXPECT_EQ(web.opened.size(), 1);
}

TEST_F(TasksWindowTest, TheTaskMenuHoldsEveryCommandInItsOrder) {
    OpenForm();
    // The pop-up's items are listed by their texts, with the "&" shortcut marks kept.
    QStringList texts;
    for (QAction* action : form->popupMenu()->actions())
        texts.append(action->text());
    EXPECT_EQ(texts, (QStringList{"&New...", "&Edit...", "&Delete", "&Run", "&Stop", "Schedu&le...", "&Unschedule",
                                  "&Copy", "&Browse", "E&xplore"}));
    QStringList browse;
    for (QAction* action : form->findChild<QMenu*>("pmiBrowse")->actions())
        browse.append(action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(browse, (QStringList{"&Offline", "On &Internet", "-", "Error Report"}));
    QStringList offline;
    for (QAction* action : form->findChild<QMenu*>("pmiOffline")->actions())
        offline.append(action->text());
    EXPECT_EQ(offline, (QStringList{"&Internet Explorer...", "&Netscape Navigator...", "Integrated &Browser"}));
    QMenu taskMenu;
    // FillTaskMenu adds the same action objects as the pop-up, not copies of them.
    form->FillTaskMenu(&taskMenu);
    EXPECT_EQ(taskMenu.actions(), form->popupMenu()->actions());
    bool asked = false;
    QObject::connect(form.get(), &TFormScheduler::newTaskRequested, [&] { asked = true; });
    // New only emits newTaskRequested; the form opens no dialog itself.
    Action("pmiNew")->trigger();
    EXPECT_TRUE(asked);
}

TEST_F(TasksWindowTest, ErrorReportAndExploreActOnTheSelectedTask) {
    const QString path = WriteTask("Site", "General", tsTaskComplete);
    // The error report is made from the task's queue file.
    WriteQueue(path);
    OpenForm();
    SelectRows({0});
    // The report is written to the temporary folder as "<task>_errors.htm" and opened there.
    Action("pmiErrorReport")->trigger();
    ASSERT_EQ(web.opened, QStringList{app().GetTempFolder() + "Site_errors.htm"});
    EXPECT_TRUE(QFile::exists(web.opened[0]));

    // Without a queue file the report cannot be made: the message says why.
    QFile::remove(app().TasksFolder + "General/Site.dwn");
    Action("pmiErrorReport")->trigger();
    EXPECT_TRUE(messages.texts().last().startsWith("Cannot open file ")) << messages.texts().last().toStdString();

    TTKTask* explored = nullptr;
    QObject::connect(form.get(), &TFormScheduler::exploreRequested, [&](TTKTask* task) { explored = task; });
    // Explore emits exploreRequested with the selected task.
    Button("btnExplore")->click();
    EXPECT_EQ(explored, list->TaskAt(0));
}
