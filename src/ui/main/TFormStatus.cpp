#include "ui/main/TFormStatus.h"

#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/run/TarvikEngine.h"
#include "platform/DateTimeText.h"
#include "platform/MessageSink.h"
#include "ui/main/StatusGauge.h"

#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFile>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QToolButton>
#include <QValueAxis>

#include <cmath>

namespace {

constexpr int kBottomHeight = 22;
constexpr int kTopHeight = 98; // with the status line, the strip is 120 high
// A digit's segments take their length from the panel's height when its width allows at least this
// much per digit, so that every LED panel draws digits of one size.
constexpr int kLedDigitWidth = 12;
constexpr int kLedHeight = 26;
constexpr int kTaskColumnWidth = 92;
constexpr int kGaugeWidth = 100;
constexpr int kGaugeGrowth = 60;
// Narrower than this the chart's axes cannot be read.
constexpr int kChartMinimumWidth = 110;
constexpr int kTimeIntervals = 5;
constexpr int kTimeMarkSpacing = 60; // pixels of chart width per mark of the time axis
constexpr int kRateIntervals = 2;

QLabel* NewLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    // The strip's spare room goes to the chart, never between a caption and its figure.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

QString ResourcesHint(const SystemResources& r) {
    return "System: " + QString::number(r.System) + "%  " + "User: " + QString::number(r.User) + "%  " +
           "GDI: " + QString::number(r.Graphics) + "%";
}

// The axis runs from 0 to the first round mark at or above `top`, with about `intervals` steps of
// 1, 2 or 5 times a power of ten between marks, so that its labels stay short and few.
void SetScale(QValueAxis* axis, double top, int intervals) {
    const double rough = std::max(top, 1e-9) / intervals;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * power;
    for (double f : {1.0, 2.0, 5.0})
        if (f * power >= rough) {
            step = f * power;
            break;
        }
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setRange(0, std::ceil(top / step - 1e-9) * step);
}

// A decimal part with its leading zeros: the LED behind a "." shows 05, not 5.
QString Decimals(qint64 value, int digits) {
    return QString::number(value).rightJustified(digits, '0');
}

} // namespace

TFormStatus::TFormStatus(TarvikEngine& engine, QWidget* parent, ResourceReader readResources)
    : QWidget(parent), engine_(engine), readResources_(std::move(readResources)) {
    setObjectName("TFormStatus");
    if (!readResources_)
        readResources_ = [] { return SystemResources::Read(); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildTop();
    BuildBottom();
    layout->addWidget(top_, 1);
    layout->addWidget(bottom_);

    TaskRunner& runner = engine_.Runner();
    connect(&runner, &TaskRunner::status, this, [this](const QString& text) { ShowStatus(text); });
    connect(&runner, &TaskRunner::currentTaskChanged, this, [this](TTKTask* task) {
        ResetStatus();
        SetStatusTask(task);
    });
    connect(&engine_.Archives(), &ZipArchives::status, this,
            [this](const QString& text, int position, int maximum) {
                if (position < 0)
                    ShowStatus(text);
                else
                    ShowStatus(text, position, maximum);
            });
    // The page worker writes its progress into the status line, with the counters.
    connect(&engine_.Parser(), &TThreadParse::progress, this, [this](const QString& text) {
        workerLine_ = text;
        workerLineWaits_ = true;
        RefreshSoon();
    });
    connect(&refreshTimer_, &QTimer::timeout, this, &TFormStatus::RefreshStatus);
    TThreadDownload& dispatcher = engine_.Dispatcher();
    connect(&dispatcher, &TThreadDownload::countersChanged, this, &TFormStatus::RefreshSoon);
    connect(&dispatcher, &TThreadDownload::sampleAdded, this, &TFormStatus::AddSample);
    connect(&dispatcher, &TThreadDownload::refreshed, this, &TFormStatus::RefreshStatus);

    if (!readResources_())
        delete gaugeResources_.data();
    RefreshResources();
    ApplyColours();
}

TFormStatus::~TFormStatus() = default;

TTKTask* TFormStatus::StatusTask() const {
    return statusTask_;
}

QLCDNumber* TFormStatus::NewLed(const QString& name, int digits) {
    auto* led = new QLCDNumber(digits, top_);
    led->setObjectName(name);
    led->setSegmentStyle(QLCDNumber::Flat);
    led->setFrameShape(QFrame::NoFrame);
    led->setAutoFillBackground(true);
    led->setFixedSize(kLedDigitWidth * digits + 3, kLedHeight);
    led->display(0);
    leds_.append(led);
    return led;
}

void TFormStatus::BuildTop() {
    top_ = new QWidget(this);
    top_->setObjectName("MMPanel1");
    top_->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(top_);
    // The chart takes the panel's whole height; the other columns are centred in it.
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(8);

    // The task and its buttons. A long name is shortened with "..." (the hint holds all of it).
    auto* taskColumn = new QVBoxLayout;
    taskColumn->setContentsMargins(0, 3, 0, 0);
    taskColumn->setSpacing(2);
    lblTaskName_ = new QLabel(top_);
    lblTaskName_->setObjectName("lblTaskName");
    QFont bold = lblTaskName_->font();
    bold.setBold(true);
    lblTaskName_->setFont(bold);
    lblTaskName_->setFixedWidth(kTaskColumnWidth);
    lblTaskName_->installEventFilter(this);
    taskColumn->addWidget(lblTaskName_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    btnRun_ = new QToolButton(top_);
    btnRun_->setObjectName("btnRun");
    btnRun_->setToolTip("Run");
    btnStop_ = new QToolButton(top_);
    btnStop_->setObjectName("btnStop");
    btnStop_->setToolTip("Stop");
    for (QToolButton* b : {btnRun_, btnStop_}) {
        b->setEnabled(false);
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        buttons->addWidget(b, 0, Qt::AlignLeft);
    }
    taskColumn->addLayout(buttons);
    taskColumn->addStretch();
    row->addLayout(taskColumn);
    connect(btnRun_, &QToolButton::clicked, this, [this] {
        if (statusTask_)
            emit runRequested(statusTask_);
    });
    connect(btnStop_, &QToolButton::clicked, this, [this] {
        TaskRunner& runner = engine_.Runner();
        if (statusTask_ && runner.RunningTask() == statusTask_)
            runner.StopTask(*statusTask_);
    });

    // The gauges: they widen with the strip up to a point.
    auto* gauges = new QGridLayout;
    gauges->setHorizontalSpacing(6);
    gauges->setVerticalSpacing(0);
    auto gauge = [&](const QString& name, const QString& caption, const QColor& colour, int line) {
        auto* bar = new StatusGauge(colour, top_);
        bar->setObjectName(name);
        bar->setFixedSize(kGaugeWidth, kLedHeight - 4);
        bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // widened by WidenGauges only
        bar->setRange(0, 1);
        bar->setValue(0);
        bar->setFormat("0/0 -> %p%");
        gauges->addWidget(NewLabel(caption, top_), line, 0, Qt::AlignRight);
        gauges->addWidget(bar, line, 1);
        return bar;
    };
    gaugePages_ = gauge("gaugePages", "Pages:", Qt::cyan, 0);
    gaugeRes_ = gauge("gaugeRes", "Media Files:", Qt::yellow, 1);
    gaugeErrors_ = gauge("gaugeErrors", "Errors:", Qt::red, 2);
    row->addLayout(gauges);

    // The LED digits: elapsed time, kilobytes, rate, their points and units lined up in columns.
    auto* ledsGrid = new QGridLayout;
    ledsGrid->setHorizontalSpacing(2);
    ledsGrid->setVerticalSpacing(0);
    auto point = [&](const QString& text) {
        auto* label = new QLabel(text, top_);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    ledHour_ = NewLed("ledHour", 2);
    ledMin_ = NewLed("ledMin", 2);
    ledSec_ = NewLed("ledSec", 2);
    auto* time = new QHBoxLayout;
    time->setSpacing(2);
    time->addWidget(ledHour_);
    time->addWidget(point(":"));
    time->addWidget(ledMin_);
    time->addWidget(point(":"));
    time->addWidget(ledSec_);
    ledsGrid->addWidget(NewLabel("Time:", top_), 0, 0, Qt::AlignRight);
    ledsGrid->addLayout(time, 0, 1, 1, 3, Qt::AlignRight);
    ledTotalBytes_ = NewLed("ledTotalBytes", 6);
    ledTotalBytesDec_ = NewLed("ledTotalBytesDec", 1);
    ledsGrid->addWidget(NewLabel("Received:", top_), 1, 0, Qt::AlignRight);
    ledsGrid->addWidget(ledTotalBytes_, 1, 1, Qt::AlignRight);
    ledsGrid->addWidget(point("."), 1, 2);
    ledsGrid->addWidget(ledTotalBytesDec_, 1, 3, Qt::AlignLeft);
    auto* kb = new QLabel("Kb", top_);
    ledsGrid->addWidget(kb, 1, 4);
    ledRate_ = NewLed("ledRate", 3);
    ledRateDec_ = NewLed("ledRateDec", 2);
    ledsGrid->addWidget(NewLabel("Rate:", top_), 2, 0, Qt::AlignRight);
    ledsGrid->addWidget(ledRate_, 2, 1, Qt::AlignRight);
    ledsGrid->addWidget(point("."), 2, 2);
    ledsGrid->addWidget(ledRateDec_, 2, 3, Qt::AlignLeft);
    ledsGrid->addWidget(new QLabel("Kb/sec", top_), 2, 4);
    row->addLayout(ledsGrid);

    // The chart. Only the rate is drawn; the totals and connections are kept beside it.
    auto* chart = new QChart;
    chart->setTitle("Transfer Rate");
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 4, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    // Type small enough for the axes' figures and titles to fit the strip's height.
    QFont small = chart->titleFont();
    small.setPixelSize(8);
    QFont title = small;
    title.setPixelSize(9);
    title.setBold(true);
    chart->setTitleFont(title);
    seriesTransferRate_ = new QLineSeries(this);
    seriesTransferRate_->setObjectName("seriesTransferRate");
    seriesTotalKBytes_ = new QLineSeries(this);
    seriesTotalKBytes_->setObjectName("seriesTotalKBytes");
    seriesConnections_ = new QLineSeries(this);
    seriesConnections_->setObjectName("seriesConnections");
    chart->addSeries(seriesTransferRate_); // the chart takes this one over
    axisTime_ = new QValueAxis;
    axisTime_->setTitleText("Time (secs)");
    axisTime_->setLabelFormat("%d");
    axisRate_ = new QValueAxis;
    axisRate_->setTitleText("( KB/sec )");
    axisRate_->setLabelFormat("%g");
    for (QValueAxis* axis : {axisTime_, axisRate_}) {
        axis->setTitleFont(small);
        axis->setLabelsFont(small);
    }
    chart->addAxis(axisTime_, Qt::AlignBottom);
    chart->addAxis(axisRate_, Qt::AlignLeft);
    seriesTransferRate_->attachAxis(axisTime_);
    seriesTransferRate_->attachAxis(axisRate_);
    // The chart takes the room the rest leaves; where that is too little to read it, it is left out.
    chartHolder_ = new QWidget(top_);
    chartHolder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    chartHolder_->installEventFilter(this);
    chartStats_ = new QChartView(chart, chartHolder_);
    chartStats_->setObjectName("chartStats");
    chartStats_->setRenderHint(QPainter::Antialiasing);
    chartStats_->setFrameShape(QFrame::NoFrame);
    row->addWidget(chartHolder_);
    top_->setFixedHeight(kTopHeight);
    top_->installEventFilter(this);
    ResetStatus();
}

void TFormStatus::BuildBottom() {
    // Placed by hand: the progress bar follows the end of the status text.
    bottom_ = new QWidget(this);
    bottom_->setObjectName("MMPanel2");
    bottom_->setAutoFillBackground(true);
    bottom_->setFixedHeight(kBottomHeight);
    bottom_->installEventFilter(this);
    lblStatus_ = new QLabel("Ready", bottom_);
    lblStatus_->setObjectName("lblStatus");
    lblStatus_->move(6, 3);
    progressBar_ = new QProgressBar(bottom_);
    progressBar_->setObjectName("ProgressBar");
    progressBar_->setTextVisible(false);
    progressBar_->hide();
    auto* resources = new QProgressBar(bottom_);
    resources->setObjectName("MMLEDGaugeResources");
    resources->setOrientation(Qt::Vertical);
    resources->setTextVisible(false);
    resources->setRange(0, 100);
    resources->setToolTip("Free System Resources");
    resources->setStyleSheet("QProgressBar { border: 1px solid #202020; background: black; } "
                             "QProgressBar::chunk { background: #00E000; }");
    gaugeResources_ = resources;
    PlaceBottom();
}

bool TFormStatus::eventFilter(QObject* watched, QEvent* event) {
    // A text set straight into the status line (by the browser, say) asks its panel for a new
    // layout: the line takes the text's width and the progress bar moves after it.
    if (watched == bottom_ && event->type() == QEvent::LayoutRequest)
        PlaceBottom();
    if (event->type() == QEvent::Resize) {
        if (watched == bottom_)
            PlaceBottom();
        else if (watched == chartHolder_)
            PlaceChart();
        else if (watched == lblTaskName_)
            ShowTaskName();
        else if (watched == top_)
            WidenGauges();
    }
    return QWidget::eventFilter(watched, event);
}

void TFormStatus::PlaceBottom() {
    lblStatus_->adjustSize();
    const int width = bottom_->width();
    const int left = lblStatus_->geometry().right() + 1 + 20;
    progressBar_->setGeometry(left, 4, std::max(0, width - 30 - left), kBottomHeight - 8);
    if (gaugeResources_)
        gaugeResources_->setGeometry(width - 22, 2, 14, kBottomHeight - 4);
}

void TFormStatus::WidenGauges() {
    // The room the chart and the gauges share: the chart has it first, then the gauges widen up to
    // a point while the chart takes three quarters of what is left.
    const int extra = gaugePages_->width() - kGaugeWidth;
    const int shared = top_->width() - (top_->layout()->minimumSize().width() - extra);
    const int width = kGaugeWidth + std::clamp((shared - kChartMinimumWidth) / 4, 0, kGaugeGrowth);
    if (width != gaugePages_->width())
        for (StatusGauge* gauge : {gaugePages_, gaugeRes_, gaugeErrors_})
            gauge->setFixedWidth(width);
}

void TFormStatus::PlaceChart() {
    chartStats_->setGeometry(chartHolder_->rect());
    chartStats_->setVisible(chartHolder_->width() >= kChartMinimumWidth);
    // A narrow chart gets fewer marks on its time axis, so that their figures are not cut.
    const int intervals = std::clamp(chartHolder_->width() / kTimeMarkSpacing, 2, kTimeIntervals);
    if (intervals != timeIntervals_) {
        timeIntervals_ = intervals;
        SetScale(axisTime_, axisTime_->max(), timeIntervals_);
    }
}

void TFormStatus::ShowTaskName() {
    const QString name = statusTask_ ? statusTask_->TaskName : QString();
    lblTaskName_->setText(
        lblTaskName_->fontMetrics().elidedText(name, Qt::ElideRight, lblTaskName_->width()));
    lblTaskName_->setToolTip(lblTaskName_->text() == name ? QString() : name);
}

void TFormStatus::SetStatusTask(TTKTask* task) {
    if (statusTask_)
        disconnect(statusTask_, &TTKTask::OnStatus, this, nullptr);
    statusTask_ = task;
    btnRun_->setEnabled(task != nullptr);
    btnStop_->setEnabled(task != nullptr);
    ShowTaskName();
    if (!task)
        return;
    RefreshStatus();
    connect(task, &TTKTask::OnStatus, this, &TFormStatus::TaskStatusEvent);
}

void TFormStatus::ShowStatus(const QString& text, int position, int maximum) {
    // A page worker's text still waiting is older than this one.
    workerLineWaits_ = false;
    lblStatus_->setText(text);
    if (position == maximum) {
        progressBar_->hide();
    } else {
        progressBar_->setRange(0, std::max(1, maximum));
        progressBar_->setValue(std::clamp(position, 0, std::max(1, maximum)));
        progressBar_->show();
    }
    PlaceBottom();
}

void TFormStatus::TaskStatusEvent(const QString& text, int position, int maximum) {
    if (text.isEmpty()) {
        RefreshSoon();
    } else if (position == maximum) {
        workerLineWaits_ = false;
        lblStatus_->clear();
        progressBar_->hide();
        PlaceBottom();
    } else {
        ShowStatus(text, position, maximum);
    }
}

void TFormStatus::RefreshSoon() {
    refreshTimer_.StartPaced();
}

void TFormStatus::SetGauge(QProgressBar* gauge, int progress, int maximum) {
    // A gauge with nothing to count stays empty rather than turning into a busy indicator.
    gauge->setRange(0, std::max(1, maximum));
    gauge->setValue(std::clamp(progress, 0, std::max(1, maximum)));
    gauge->setFormat(QString::number(progress) + "/" + QString::number(maximum) + " -> %p%");
}

void TFormStatus::RefreshStatus() {
    refreshTimer_.Fired();
    if (workerLineWaits_) {
        workerLineWaits_ = false;
        lblStatus_->setText(workerLine_);
        PlaceBottom();
    }
    const TTKTask* task = statusTask_;
    if (!task)
        return;
    SetGauge(gaugePages_, task->PagesSaved, task->TotalPages);
    SetGauge(gaugeRes_, task->ResourcesSaved, task->TotalResources);
    SetGauge(gaugeErrors_, task->PageErrors + task->ResourceErrors, task->TotalPages + task->TotalResources);

    const qint64 bytes = task->TotalBytes;
    const qint64 kilobytes = bytes / 1024;
    ledTotalBytes_->setDigitCount(std::max(6, int(QString::number(kilobytes).size())));
    ledTotalBytes_->display(QString::number(kilobytes));
    ledTotalBytesDec_->display(QString::number(bytes * 10 / 1024 % 10));

    // Whole days are dropped from the elapsed time, here and in the rate.
    const qint64 seconds = TimeOfDaySeconds(task->ElapsedTime);
    ledHour_->display(QString::number(seconds / 3600));
    ledMin_->display(QString::number(seconds / 60 % 60));
    ledSec_->display(QString::number(seconds % 60));
    const qint64 hundredths = seconds > 0 ? kilobytes * 100 / seconds : 0;
    ledRate_->display(QString::number(std::min<qint64>(999, hundredths / 100)));
    ledRateDec_->display(Decimals(hundredths % 100, 2));
}

void TFormStatus::ResetStatus() {
    for (QLineSeries* series : {seriesTransferRate_, seriesTotalKBytes_, seriesConnections_})
        series->clear();
    SetScale(axisTime_, 10, timeIntervals_);
    SetScale(axisRate_, 1, kRateIntervals);
    for (QProgressBar* gauge : {gaugePages_, gaugeRes_, gaugeErrors_})
        gauge->setValue(0);
    for (QLCDNumber* led : leds_)
        led->display(0);
    ledRateDec_->display("00");
}

void TFormStatus::AddSample(const ChartSample& sample) {
    seriesTotalKBytes_->append(double(sample.Seconds), sample.Kilobytes);
    seriesTransferRate_->append(double(sample.Seconds), sample.Rate);
    seriesConnections_->append(double(sample.Seconds), sample.Connections);
    if (sample.Seconds > axisTime_->max())
        SetScale(axisTime_, double(sample.Seconds), timeIntervals_);
    if (sample.Rate > axisRate_->max())
        SetScale(axisRate_, sample.Rate, kRateIntervals);
}

void TFormStatus::RefreshResources() {
    if (!gaugeResources_)
        return;
    const std::optional<SystemResources> resources = readResources_();
    if (!resources)
        return;
    gaugeResources_->setValue(resources->System);
    gaugeResources_->setToolTip(ResourcesHint(*resources));
    if (resources->System < 10)
        engine_.App().messages().warning(
            "System resources for have dropped to below 10%.  Please close some windows you aren't using "
            "now.\nIf you don't your computer may stop working.");
}

void TFormStatus::ApplyColours() {
    const TTKApp& app = engine_.App();
    const QColor caption = QColor::fromRgba(app.CaptionColor);
    QPalette top = top_->palette();
    top.setColor(QPalette::Window, caption);
    top.setColor(QPalette::WindowText, Qt::white);
    top_->setPalette(top);
    for (StatusGauge* gauge : {gaugePages_, gaugeRes_, gaugeErrors_})
        gauge->SetEmptyColour(caption);
    for (QLCDNumber* led : leds_) {
        QPalette p = led->palette();
        p.setColor(QPalette::Window, caption);
        p.setColor(QPalette::WindowText, QColor(0x00, 0xFF, 0x00));
        led->setPalette(p);
    }
    QPalette bottom = bottom_->palette();
    bottom.setColor(QPalette::Window, QColor::fromRgba(app.SplitterColor));
    bottom.setColor(QPalette::WindowText, Qt::white);
    bottom_->setPalette(bottom);

    const QString skin = app.GetSkinFolder();
    auto image = [&](QToolButton* button, const QString& file, const QString& fallback) {
        const QIcon icon(skin + file);
        if (QFile::exists(skin + file) && !icon.isNull()) {
            button->setIcon(icon);
            button->setText(QString());
        } else {
            button->setIcon(QIcon());
            button->setText(fallback);
        }
    };
    image(btnRun_, "run.bmp", "Run");
    image(btnStop_, "stop.bmp", "Stop");
}
