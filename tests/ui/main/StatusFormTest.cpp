/*
 * Tests for the status strip form. Each StatusFixture builds a form over the run fixture's engine,
 * with a resource reader that returns the fixture's own resources field, so assigning that field
 * changes what the form reads next. A task reaches the form through SetStatusTask or the runner's
 * currentTaskChanged signal. After that, the task's OnStatus, the runner's status, the parser's
 * progress and the dispatcher's samples drive the form's LEDs, gauges, status line and chart. Some
 * of these are drawn on a later refresh, so those checks poll with qWaitFor. The last test places
 * the strip in the main window and checks its layout at three sizes.
 */
#include "RunViewFixture.h"

#include "platform/DateTimeText.h"
#include "ui/main/TFormStatus.h"
#include "ui/main/TFormTarvik.h"

#include <QLCDNumber>
#include <QLabel>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QLineSeries>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The warning is compared whole, including its line break and double spaces, so any change to the
// form's text must be made here as well.
const QString kLowWarning = "System resources for have dropped to below 10%.  Please close some windows you "
                            "aren't using now.\nIf you don't your computer may stop working.";

struct StatusFixture : RunViewFixture {
    // The form reads this through the lambda below. It is declared before the form so it holds a
    // value when the form first reads it; the gauge already shows 55 before any refresh.
    std::optional<SystemResources> resources = SystemResources{55, 55, 55};
    // The parent is null, so the form is a top-level widget that the fixture sizes and shows
    // itself.
    TFormStatus form{*engine, nullptr, [this] { return resources; }};
    std::unique_ptr<TTKTask> task = NewTask();

    StatusFixture() {
        form.resize(900, 160);
        form.show();
    }
    // Precondition: an LED with this name exists, because the findChild result is used without a
    // check.
    int Led(const char* name) const { return form.findChild<QLCDNumber*>(name)->intValue(); }
    QString LedText(const char* name) const {
        // The digits as shown: the decimal LEDs keep their leading zeros.
        const QLCDNumber* led = form.findChild<QLCDNumber*>(name);
        // For example, a two-digit LED showing 3 gives "03" and one showing 0 gives "00", while a
        // one-digit LED showing 3 gives "3".
        return QString::number(led->intValue()).rightJustified(led->digitCount() == 2 ? 2 : 1, '0');
    }
    QProgressBar* Bar(const char* name) const { return form.findChild<QProgressBar*>(name); }
    QString StatusText() const { return form.findChild<QLabel*>("lblStatus")->text(); }
};

} // namespace

TEST(StatusForm, CountersTimeAndRateFromTheTask) {
    // hour, min and sec come from the elapsed time. kb and kbDec are the whole kilobytes and the
    // first decimal. rate and rateDec are the kilobytes per second and its two decimals.
    struct Case {
        const char* what;
        qint64 bytes;
        TDateTime elapsed;
        int hour, min, sec, kb, kbDec, rate;
        QString rateDec;
    };
    // 1536 bytes is 1.5 KB, so kb is 1 and kbDec is 5, and with nothing elapsed the rate is 0 and
    // "00". One day plus 5 s shows as 0:0:5. 7 KB over 3 s is 2.333, shown as 2 and "33" because
    // the decimals are cut. 3 MiB over 7384 s is 0.416, shown as 0 and "41".
    const Case cases[] = {
        {"nothing elapsed", 1536, 0, 0, 0, 0, 1, 5, 0, "00"},
        {"whole days dropped", 10 * 1024 + 100, 1 + SecondsToTDateTime(5), 0, 0, 5, 10, 0, 2, "00"},
        {"decimals truncated", 7 * 1024, SecondsToTDateTime(3), 0, 0, 3, 7, 0, 2, "33"},
        {"hours and minutes", 3 * 1024 * 1024, SecondsToTDateTime(2 * 3600 + 3 * 60 + 4), 2, 3, 4, 3072, 0, 0, "41"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh fixture, form and task, so no earlier counters carry over.
        StatusFixture f;
        f.task->TotalBytes = c.bytes;
        f.task->ElapsedTime = c.elapsed;
        // SetStatusTask draws the counters at once, so the checks below do not wait.
        f.form.SetStatusTask(f.task.get());
        EXPECT_EQ(f.Led("ledHour"), c.hour) << c.what;
        EXPECT_EQ(f.Led("ledMin"), c.min) << c.what;
        EXPECT_EQ(f.Led("ledSec"), c.sec) << c.what;
        EXPECT_EQ(f.Led("ledTotalBytes"), c.kb) << c.what;
        EXPECT_EQ(f.Led("ledTotalBytesDec"), c.kbDec) << c.what;
        EXPECT_EQ(f.Led("ledRate"), c.rate) << c.what;
        EXPECT_EQ(f.LedText("ledRateDec"), c.rateDec) << c.what;
    }
}

TEST(StatusForm, GaugesReadFinishedOfQueued) {
    StatusFixture f;
    f.task->TotalPages = 10;
    f.task->PagesSaved = 4;
    f.task->TotalResources = 0;
    f.task->PageErrors = 1;
    f.form.SetStatusTask(f.task.get());
    // Each gauge text starts with done/total. Errors are measured against the total pages, so 1
    // error with 10 pages reads "1/10", and zero resources read "0/0".
    EXPECT_TRUE(f.Bar("gaugePages")->text().startsWith("4/10 -> ")) << f.Bar("gaugePages")->text().toStdString();
    EXPECT_EQ(f.Bar("gaugePages")->value(), 4);
    EXPECT_TRUE(f.Bar("gaugeRes")->text().startsWith("0/0 -> "));
    EXPECT_TRUE(f.Bar("gaugeErrors")->text().startsWith("1/10 -> "));

    // A change of the counters reaches the strip through the task's status event, drawn once
    // for the changes of a moment.
    f.task->PagesSaved = 5;
    // Two events arrive before the deferred redraw, so the check polls until the latest count, 6,
    // is shown.
    emit f.task->OnStatus(QString(), 0, 0);
    f.task->PagesSaved = 6;
    emit f.task->OnStatus(QString(), 0, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.Bar("gaugePages")->text().startsWith("6/10 -> "); }))
        << f.Bar("gaugePages")->text().toStdString();

    // ResetStatus sets every gauge and the kilobyte LED back to 0, even though a task is still
    // set.
    f.form.ResetStatus();
    for (const char* gauge : {"gaugePages", "gaugeRes", "gaugeErrors"})
        EXPECT_EQ(f.Bar(gauge)->value(), 0) << gauge;
    EXPECT_EQ(f.Led("ledTotalBytes"), 0);
}

TEST(StatusForm, TaskEventsAndShowStatusDifferOnAFinishedOperation) {
    StatusFixture f;
    f.form.SetStatusTask(f.task.get());
    // Until some status text arrives, the line reads "Ready".
    EXPECT_EQ(f.StatusText(), "Ready");
    QProgressBar* bar = f.Bar("ProgressBar");

    // A nonzero maximum shows the operation's progress bar with the given value and maximum.
    f.form.ShowStatus("Zipping...", 3, 10);
    EXPECT_EQ(f.StatusText(), "Zipping...");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(bar->maximum(), 10);
    // Placed 20 pixels after the text, ending 30 pixels short of the panel's right edge.
    const QLabel* label = f.form.findChild<QLabel*>("lblStatus");
    const QWidget* panel = f.form.findChild<QWidget*>("MMPanel2");
    EXPECT_EQ(bar->x(), label->geometry().right() + 1 + 20);
    EXPECT_EQ(bar->geometry().right() + 1, panel->width() - 30);

    // With a maximum of 0, the task's event clears the line and hides the bar. ShowStatus with the
    // same arguments keeps the text, and the event with a nonzero maximum shows both.
    emit f.task->OnStatus("Opening task....", 0, 0);
    EXPECT_EQ(f.StatusText(), "");
    EXPECT_FALSE(bar->isVisible());

    f.form.ShowStatus("Opening task....", 0, 0);
    EXPECT_EQ(f.StatusText(), "Opening task....");
    EXPECT_FALSE(bar->isVisible());

    emit f.task->OnStatus("Opening task....", 5, 9);
    EXPECT_EQ(f.StatusText(), "Opening task....");
    EXPECT_TRUE(bar->isVisible());

    // Run control's texts reach the line as well.
    emit f.engine->Runner().status("Stopping Task...");
    EXPECT_EQ(f.StatusText(), "Stopping Task...");

    // The page worker's texts go into the line with the counters' next refresh (the latest of
    // those that came meanwhile), and an empty one clears it; the operation's progress bar is left
    // as it is. A text of the run control's does not give way to a worker's text older than it.
    f.form.ShowStatus("Zipping...", 4, 10);
    // Worker texts are drawn on the next refresh, so the check polls. The bar set by ShowStatus
    // stays visible.
    emit f.engine->Parser().progress("Parsing... Links: 12  New Links: 3");
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.StatusText() == "Parsing... Links: 12  New Links: 3"; }));
    EXPECT_TRUE(bar->isVisible());
    emit f.engine->Parser().progress("Parsing... Links: 13  New Links: 3");
    // Two worker texts arrive before one refresh, and the later one, which is empty, is the one
    // drawn, leaving the line empty.
    emit f.engine->Parser().progress(QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.StatusText().isEmpty(); }));
    emit f.engine->Parser().progress("Parsing... Links: 2  New Links: 1");
    emit f.engine->Parser().progress("Parsing... Links: 3  New Links: 1");
    // The runner's "Ready" arrives after two worker texts. The 700 ms wait lets pending refreshes
    // run, and "Ready" must still be shown afterwards.
    emit f.engine->Runner().status("Ready");
    QTest::qWait(700);
    EXPECT_EQ(f.StatusText(), "Ready");

    // Other windows (the built-in browser) write into the line itself: it widens to the text.
    QLabel* line = f.form.StatusLine();
    line->setText("Navigating Frame...");
    // The label's width is polled because its resize to the new text's size hint may happen after
    // setText returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->width() >= line->sizeHint().width(); }))
        << line->width() << " < " << line->sizeHint().width();
}

TEST(StatusForm, TheShownTaskEnablesRunAndStop) {
    StatusFixture f;
    auto* run = f.form.findChild<QToolButton*>("btnRun");
    auto* stop = f.form.findChild<QToolButton*>("btnStop");
    // With no task shown, both buttons start disabled.
    EXPECT_FALSE(run->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(run->toolTip(), "Run");
    EXPECT_EQ(stop->toolTip(), "Stop");

    f.task->TaskName = "My Site";
    // The runner's signal alone makes this the shown task: its name appears and Run is enabled.
    emit f.engine->Runner().currentTaskChanged(f.task.get());
    EXPECT_EQ(f.form.findChild<QLabel*>("lblTaskName")->text(), "My Site");
    EXPECT_TRUE(run->isEnabled());
    // Clicking Run emits runRequested once, carrying the shown task's pointer.
    QSignalSpy runs(&f.form, &TFormStatus::runRequested);
    run->click();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0][0].value<TTKTask*>(), f.task.get());

    // A null task clears the name and disables Run.
    f.form.SetStatusTask(nullptr);
    EXPECT_EQ(f.form.findChild<QLabel*>("lblTaskName")->text(), "");
    EXPECT_FALSE(run->isEnabled());
    // The task no longer reaches the strip.
    emit f.task->OnStatus("Opening task....", 1, 2);
    EXPECT_EQ(f.StatusText(), "Ready");
}

TEST(StatusForm, ChartTakesTheDispatchersSamples) {
    StatusFixture f;
    f.form.SetStatusTask(f.task.get());
    // Only the rate is drawn; the totals and the connections are kept beside the chart.
    QChart* chart = f.form.findChild<QChartView*>("chartStats")->chart();
    EXPECT_EQ(chart->title(), "Transfer Rate");
    ASSERT_EQ(chart->series().size(), 1);
    auto* rate = qobject_cast<QLineSeries*>(chart->series()[0]);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->objectName(), "seriesTransferRate");
    auto* total = f.form.findChild<QLineSeries*>("seriesTotalKBytes");
    auto* connections = f.form.findChild<QLineSeries*>("seriesConnections");
    // Sample fields, as the checks below bear out: x, total, rate, connections. The second sample
    // {2, 30, 15, 4} gives the rate point (2, 15) and the total point (2, 30).
    emit f.engine->Dispatcher().sampleAdded(ChartSample{1, 10, 10, 4});
    emit f.engine->Dispatcher().sampleAdded(ChartSample{2, 30, 15, 4});
    ASSERT_EQ(rate->count(), 2);
    EXPECT_EQ(rate->at(1), QPointF(2, 15));
    EXPECT_EQ(total->at(1), QPointF(2, 30));
    EXPECT_EQ(connections->at(0), QPointF(1, 4));
    // The totals series is kept but never attached to a chart.
    EXPECT_EQ(total->chart(), nullptr);

    // The dispatcher's cycle brings the elapsed time up to date and the strip redraws it.
    f.task->RunStart = ToTDateTime(f.clock.now());
    f.clock.advanceSecs(7);
    f.engine->Dispatcher().Start(f.task.get());
    f.engine->Dispatcher().RefreshSlots();
    f.engine->Dispatcher().Stop();
    EXPECT_EQ(f.Led("ledSec"), 7);

    // A new currentTaskChanged, even for the same task, empties all three series.
    emit f.engine->Runner().currentTaskChanged(f.task.get());
    EXPECT_EQ(rate->count(), 0);
    EXPECT_EQ(total->count(), 0);
    EXPECT_EQ(connections->count(), 0);
}

TEST(StatusForm, FreeResourcesGaugeAndItsWarning) {
    StatusFixture f;
    QProgressBar* gauge = f.Bar("MMLEDGaugeResources");
    ASSERT_NE(gauge, nullptr);
    // The 55 comes from the fixture's default reading, and the gauge sits 22 pixels from the
    // panel's right edge.
    EXPECT_EQ(gauge->value(), 55);
    EXPECT_EQ(gauge->toolTip(), "System: 55%  User: 55%  GDI: 55%");
    EXPECT_TRUE(f.messages.shown().isEmpty());
    EXPECT_EQ(gauge->geometry().x(), f.form.findChild<QWidget*>("MMPanel2")->width() - 22);

    // Below 10 percent the warning comes at every tick.
    f.resources = SystemResources{9, 9, 9};
    // Two refreshes below 10% give two warnings; the warning is not shown only once.
    f.form.RefreshResources();
    f.form.RefreshResources();
    ASSERT_EQ(f.messages.shown().size(), 2);
    EXPECT_EQ(f.messages.shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(f.messages.shown()[0].text, kLowWarning);
    EXPECT_EQ(gauge->value(), 9);

    // Where nothing is measured the gauge is left out.
    RunViewFixture bare;
    // A reader that returns nothing leaves out the gauge, and a refresh then shows no warning.
    TFormStatus form(*bare.engine, nullptr, [] { return std::optional<SystemResources>(); });
    EXPECT_EQ(form.findChild<QProgressBar*>("MMLEDGaugeResources"), nullptr);
    form.RefreshResources();
    EXPECT_TRUE(bare.messages.shown().isEmpty());
}

TEST(StatusForm, FreeMemoryFromMeminfo) {
    struct Case {
        QByteArray text;
        std::optional<int> percent;
    };
    // 4000000 of 16000000 kB available gives 25 and 800 of 10000 gives 8, whatever the order of
    // the lines. Without a MemAvailable line, or with empty text, there is no result even when
    // MemFree is present.
    const Case cases[] = {
        {"MemTotal:       16000000 kB\nMemFree:   100 kB\nMemAvailable:    4000000 kB\n", 25},
        {"MemAvailable: 800 kB\nMemTotal: 10000 kB\n", 8},
        {"MemTotal:       16000000 kB\nMemFree: 100 kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto r = SystemResources::FromMeminfo(c.text);
        ASSERT_EQ(r.has_value(), c.percent.has_value()) << c.text.toStdString();
        if (r) {
            EXPECT_EQ(r->System, *c.percent);
        }
    }
    // The reading on the machine running the test must exist and be positive.
    const auto here = SystemResources::Read();
    ASSERT_TRUE(here.has_value());
    EXPECT_GT(here->System, 0);
}

// In the main window, from its smallest size to a full screen, every text of the strip can be
// read whole and nothing lies on anything else, with figures of a large run.
TEST(StatusForm, NothingOverlapsOrIsCutInTheMainWindow) {
    struct Case {
        QSize window;
        bool chart; // room for the chart
        const char* picture;
    };
    // At 540x400 there is no room for the chart, so it must be hidden.
    const Case cases[] = {
        {{540, 400}, false, "status-strip-540x400.png"},
        {{640, 480}, true, "status-strip-640x480.png"},
        {{1024, 768}, true, "status-strip-1024x768.png"},
    };
    for (const Case& c : cases) {
        const QString size = QStringLiteral("%1x%2").arg(c.window.width()).arg(c.window.height());
        // Each size gets a fresh fixture and main window.
        RunViewFixture f;
        TFormTarvik window(*f.context);
        TFormStatus* strip = window.StatusWindow();
        // The long site name lets the check at the end cover a task name that may not fit its
        // label.
        std::unique_ptr<TTKTask> task = f.NewTask("www.a-long-site-name.example.com");
        task->TotalPages = 8421;
        task->PagesSaved = 2345;
        task->TotalResources = 17003;
        task->ResourcesSaved = 16999;
        task->PageErrors = 312;
        task->TotalBytes = 987654321;
        task->ElapsedTime = SecondsToTDateTime(3 * 3600 + 25 * 60 + 9);
        strip->SetStatusTask(task.get());
        // The totals rise by 90 per sample. The rate cycles through 100, 160, 70, 130 and 40 as (s
        // * 7) % 5 runs 2, 4, 1, 3, 0.
        for (int s = 1; s <= 30; ++s)
            emit window.Engine().Dispatcher().sampleAdded(ChartSample{s, 90.0 * s, 40.0 + 30 * ((s * 7) % 5), 4});
        strip->ShowStatus("Parsing... Links: 120  New Links: 17", 3, 10);
        // Shown first: the window takes its stored place when first shown.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.resize(c.window);
        // The resize may reach the window later, so the size is polled. The short wait after it
        // lets pending layout events run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == c.window; })) << size.toStdString();
        QTest::qWait(50);

        // Only the panel's direct visible children are compared, because nested widgets lie inside
        // their parents by design.
        for (const char* panelName : {"MMPanel1", "MMPanel2"}) {
            const QWidget* panel = strip->findChild<QWidget*>(panelName);
            QList<const QWidget*> shown;
            for (const QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w->isVisible())
                    shown << w;
            for (const QWidget* w : shown) {
                const std::string what = size.toStdString() + " " + w->objectName().toStdString() + " " +
                                         w->metaObject()->className();
                // Each visible child must lie wholly inside its panel, and a label's text must fit
                // its contents width.
                EXPECT_TRUE(panel->rect().contains(w->geometry())) << what;
                if (auto* label = qobject_cast<const QLabel*>(w)) {
                    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                        << what << " " << label->text().toStdString();
                }
                for (const QWidget* other : shown) {
                    if (other != w) {
                        // Every pair of visible siblings is checked, so each overlap is reported
                        // from both sides.
                        EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                            << what << " on " << other->objectName().toStdString() << " "
                            << other->metaObject()->className();
                    }
                }
            }
        }
        // The views keep most of the window's height.
        EXPECT_LT(strip->height(), c.window.height() / 3) << size.toStdString();
        auto* chart = strip->findChild<QChartView*>("chartStats");
        EXPECT_EQ(chart->isVisible(), c.chart) << size.toStdString();
        auto* name = strip->findChild<QLabel*>("lblTaskName");
        // The tooltip must be empty exactly when the label shows the full task name. A shortened
        // name needs a tooltip.
        EXPECT_EQ(name->text() == task->TaskName, name->toolTip().isEmpty()) << size.toStdString();

        // Screenshots are taken only when the environment variable names a folder.
        const QString folder = qEnvironmentVariable("TARVIK_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window.grab().save(QDir(folder).filePath(c.picture));
    }
}
