#pragma once

#include "ui/main/SystemResources.h"
#include "ui/shared/PacedTimer.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLCDNumber;
class QLineSeries;
class QProgressBar;
class QToolButton;
class QChart;
class QChartView;
class QValueAxis;
class StatusGauge;
class TarvikEngine;
class TTKTask;
struct ChartSample;

// The strip below the main window's views: the shown task with its Run and Stop buttons, the
// gauges of pages, media files and errors, the elapsed time, kilobytes and average rate as LED
// digits, the transfer rate chart, the status line with its progress bar and the free resources
// gauge. It follows run control and the dispatcher through their signals; every other window
// writes its passing messages to the status line (StatusLine, ShowStatus).
class TFormStatus : public QWidget {
    Q_OBJECT
public:
    using ResourceReader = std::function<std::optional<SystemResources>()>;

    // `readResources` measures free system resources (this system's own figures when null); when
    // it gives none at creation, the gauge is left out.
    explicit TFormStatus(TarvikEngine& engine, QWidget* parent = nullptr, ResourceReader readResources = {});
    ~TFormStatus() override;

    // The task whose figures are shown; none empties the name and disables Run and Stop.
    void SetStatusTask(TTKTask* task);
    TTKTask* StatusTask() const;
    // The status line shows `text`; the progress bar shows position of maximum unless they are equal.
    void ShowStatus(const QString& text, int position = 0, int maximum = 0);
    // The shown task's status event: an empty text refreshes the counters (soon), a finished operation
    // clears the line, anything else is ShowStatus.
    void TaskStatusEvent(const QString& text, int position, int maximum);
    // Gauges, LEDs and the rate from the shown task's counters, and the page worker's waiting text.
    void RefreshStatus();
    // RefreshStatus at once after a quiet spell, else within half a second, once for all the
    // changes made meanwhile.
    void RefreshSoon();
    // Empties the chart, the gauges and the LEDs.
    void ResetStatus();
    // Measures free resources; below 10 percent the user is warned (at every call).
    void RefreshResources();
    // Panel colours and the skin's button images.
    void ApplyColours();

    QLabel* StatusLine() const { return lblStatus_; }

signals:
    // Run was pressed for the shown task (the task list runs it).
    void runRequested(TTKTask* task);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTop();
    void BuildBottom();
    void PlaceBottom();
    void PlaceChart();
    void WidenGauges();
    void ShowTaskName();
    void AddSample(const ChartSample& sample);
    void SetGauge(QProgressBar* gauge, int progress, int maximum);
    QLCDNumber* NewLed(const QString& name, int digits);

    TarvikEngine& engine_;
    ResourceReader readResources_;
    QPointer<TTKTask> statusTask_;

    QWidget* top_ = nullptr;    // MMPanel1
    QWidget* bottom_ = nullptr; // MMPanel2
    QLabel* lblTaskName_ = nullptr;
    QToolButton* btnRun_ = nullptr;
    QToolButton* btnStop_ = nullptr;
    StatusGauge* gaugePages_ = nullptr;
    StatusGauge* gaugeRes_ = nullptr;
    StatusGauge* gaugeErrors_ = nullptr;
    QLCDNumber* ledHour_ = nullptr;
    QLCDNumber* ledMin_ = nullptr;
    QLCDNumber* ledSec_ = nullptr;
    QLCDNumber* ledTotalBytes_ = nullptr;
    QLCDNumber* ledTotalBytesDec_ = nullptr;
    QLCDNumber* ledRate_ = nullptr;
    QLCDNumber* ledRateDec_ = nullptr;
    QList<QLCDNumber*> leds_;
    QWidget* chartHolder_ = nullptr;
    QChartView* chartStats_ = nullptr;
    QValueAxis* axisTime_ = nullptr;
    QValueAxis* axisRate_ = nullptr;
    int timeIntervals_ = 5; // marks of the time axis, fewer on a narrow chart
    QLineSeries* seriesTransferRate_ = nullptr;
    QLineSeries* seriesTotalKBytes_ = nullptr;
    QLineSeries* seriesConnections_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPointer<QProgressBar> gaugeResources_; // MMLEDGaugeResources; gone where not measured
    // While a run goes, the strip is redrawn at most twice a second: counters change with every
    // item and the page worker's line with every page, and each redraw repaints the window
    // (composited through OpenGL once a web view has been shown in it, in software where there is
    // no graphics card, and waiting for the display server). The first change after a quiet spell
    // shows at once.
    PacedTimer refreshTimer_{std::chrono::milliseconds(500)};
    // The page worker's latest text, shown at the next refresh.
    QString workerLine_;
    bool workerLineWaits_ = false;
};
