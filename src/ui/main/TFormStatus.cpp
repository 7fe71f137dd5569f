#include "ui/main/TFormStatus.h"

#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/run/TarvikEngine.h"
#include "platform/DateTimeText.h"
#include "platform/MessageSink.h"

#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QToolButton>
#include <QValueAxis>

namespace {

constexpr int kBottomHeight = 22;

QLabel* NewLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    return label;
}

QString ResourcesHint(const SystemResources& r) {
    return "System: " + QString::number(r.System) + "%  " + "User: " + QString::number(r.User) + "%  " +
           "GDI: " + QString::number(r.Graphics) + "%";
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
    connect(&engine_.Archives(), &ZipArchives::status, this, [this](const QString& text, int position, int maximum) {
        if (position < 0)
            ShowStatus(text);
        else
            ShowStatus(text, position, maximum);
    });
    TThreadDownload& dispatcher = engine_.Dispatcher();
    connect(&dispatcher, &TThreadDownload::countersChanged, this, &TFormStatus::RefreshStatus);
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
    led->setFixedSize(14 * digits + 6, 24);
    led->display(0);
    leds_.append(led);
    return led;
}

void TFormStatus::BuildTop() {
    top_ = new QWidget(this);
    top_->setObjectName("MMPanel1");
    top_->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(top_);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(10);

    // The task and its buttons.
    auto* taskColumn = new QVBoxLayout;
    lblTaskName_ = new QLabel(top_);
    lblTaskName_->setObjectName("lblTaskName");
    QFont bold = lblTaskName_->font();
    bold.setBold(true);
    lblTaskName_->setFont(bold);
    lblTaskName_->setMinimumWidth(120);
    taskColumn->addWidget(lblTaskName_);
    auto* buttons = new QHBoxLayout;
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
        buttons->addWidget(b);
    }
    buttons->addStretch();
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

    // The gauges.
    auto* gauges = new QGridLayout;
    gauges->setVerticalSpacing(3);
    auto gauge = [&](const QString& name, const QString& caption, const QColor& colour, int line) {
        auto* bar = new QProgressBar(top_);
        bar->setObjectName(name);
        bar->setTextVisible(true);
        bar->setAlignment(Qt::AlignCenter);
        bar->setFixedSize(130, 18);
        bar->setRange(0, 1);
        bar->setValue(0);
        bar->setFormat("0/0 -> %p%");
        bar->setStyleSheet(QString("QProgressBar { border: 1px solid #404040; background: palette(window); "
                                   "color: white; } QProgressBar::chunk { background: %1; }")
                               .arg(colour.name()));
        gauges->addWidget(NewLabel(caption, top_), line, 0);
        gauges->addWidget(bar, line, 1);
        return bar;
    };
    gaugePages_ = gauge("gaugePages", "Pages:", Qt::cyan, 0);
    gaugeRes_ = gauge("gaugeRes", "Media Files:", Qt::yellow, 1);
    gaugeErrors_ = gauge("gaugeErrors", "Errors:", Qt::red, 2);
    row->addLayout(gauges);

    // The LED digits: elapsed time, kilobytes, rate.
    auto* ledsGrid = new QGridLayout;
    ledsGrid->setHorizontalSpacing(2);
    ledsGrid->setVerticalSpacing(3);
    ledHour_ = NewLed("ledHour", 2);
    ledMin_ = NewLed("ledMin", 2);
    ledSec_ = NewLed("ledSec", 2);
    auto* time = new QHBoxLayout;
    time->setSpacing(2);
    time->addWidget(ledHour_);
    time->addWidget(new QLabel(":", top_));
    time->addWidget(ledMin_);
    time->addWidget(new QLabel(":", top_));
    time->addWidget(ledSec_);
    time->addStretch();
    ledsGrid->addWidget(NewLabel("Time:", top_), 0, 0);
    ledsGrid->addLayout(time, 0, 1, 1, 4);
    ledTotalBytes_ = NewLed("ledTotalBytes", 6);
    ledTotalBytesDec_ = NewLed("ledTotalBytesDec", 1);
    ledsGrid->addWidget(NewLabel("Received:", top_), 1, 0);
    ledsGrid->addWidget(ledTotalBytes_, 1, 1);
    ledsGrid->addWidget(new QLabel(".", top_), 1, 2);
    ledsGrid->addWidget(ledTotalBytesDec_, 1, 3);
    ledsGrid->addWidget(new QLabel("Kb", top_), 1, 4);
    ledRate_ = NewLed("ledRate", 3);
    ledRateDec_ = NewLed("ledRateDec", 2);
    ledsGrid->addWidget(NewLabel("Rate:", top_), 2, 0);
    ledsGrid->addWidget(ledRate_, 2, 1, Qt::AlignRight);
    ledsGrid->addWidget(new QLabel(".", top_), 2, 2);
    ledsGrid->addWidget(ledRateDec_, 2, 3);
    ledsGrid->addWidget(new QLabel("Kb/sec", top_), 2, 4);
    row->addLayout(ledsGrid);

    // The chart. Only the rate is drawn; the totals and connections are kept beside it.
    auto* chart = new QChart;
    chart->setTitle("Transfer Rate");
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    QFont small = chart->titleFont();
    small.setPointSize(8);
    chart->setTitleFont(small);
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
    axisRate_->setLabelFormat("%.2f");
    for (QValueAxis* axis : {axisTime_, axisRate_}) {
        axis->setTitleFont(small);
        axis->setLabelsFont(small);
    }
    chart->addAxis(axisTime_, Qt::AlignBottom);
    chart->addAxis(axisRate_, Qt::AlignLeft);
    seriesTransferRate_->attachAxis(axisTime_);
    seriesTransferRate_->attachAxis(axisRate_);
    chartStats_ = new QChartView(chart, top_);
    chartStats_->setObjectName("chartStats");
    chartStats_->setRenderHint(QPainter::Antialiasing);
    chartStats_->setMinimumSize(220, 110);
    row->addWidget(chartStats_, 1);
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
    if (watched == bottom_ && event->type() == QEvent::Resize)
        PlaceBottom();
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

void TFormStatus::SetStatusTask(TTKTask* task) {
    if (statusTask_)
        disconnect(statusTask_, &TTKTask::OnStatus, this, nullptr);
    statusTask_ = task;
    btnRun_->setEnabled(task != nullptr);
    btnStop_->setEnabled(task != nullptr);
    if (!task) {
        lblTaskName_->clear();
        return;
    }
    lblTaskName_->setText(task->TaskName);
    RefreshStatus();
    connect(task, &TTKTask::OnStatus, this, &TFormStatus::TaskStatusEvent);
}

void TFormStatus::ShowStatus(const QString& text, int position, int maximum) {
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
        RefreshStatus();
    } else if (position == maximum) {
        lblStatus_->clear();
        progressBar_->hide();
        PlaceBottom();
    } else {
        ShowStatus(text, position, maximum);
    }
}

void TFormStatus::SetGauge(QProgressBar* gauge, int progress, int maximum) {
    // A gauge with nothing to count stays empty rather than turning into a busy indicator.
    gauge->setRange(0, std::max(1, maximum));
    gauge->setValue(std::clamp(progress, 0, std::max(1, maximum)));
    gauge->setFormat(QString::number(progress) + "/" + QString::number(maximum) + " -> %p%");
}

void TFormStatus::RefreshStatus() {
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
    axisTime_->setRange(0, 10);
    axisRate_->setRange(0, 1);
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
    axisTime_->setRange(0, std::max(10.0, double(sample.Seconds)));
    if (sample.Rate * 1.1 > axisRate_->max())
        axisRate_->setRange(0, sample.Rate * 1.1);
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
    for (QProgressBar* gauge : {gaugePages_, gaugeRes_, gaugeErrors_}) {
        QPalette p = gauge->palette();
        p.setColor(QPalette::Window, caption);
        gauge->setPalette(p);
    }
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
