/*
 * Lets the user pick a schedule with Qt controls backed by a ScheduleModel. Each control's change
 * hands its values to the model, then RefreshSchedule writes the model's kind, the corrected Every
 * fields and both labels back to the controls. refreshing_ keeps those writes from re-entering the
 * change handlers. OK accepts only when the model's OkClick allows it, and the caller then reads
 * the model.
 */
#include "ui/tasks/TdlgSchedule.h"

#include "platform/MessageSink.h"
#include "ui_TdlgSchedule.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// The spin box's inner line edit, found among its children, so typed text can be read and written
// directly.
QLineEdit* Editor(QSpinBox* box) {
    return box->findChild<QLineEdit*>();
}

} // namespace

TdlgSchedule::TdlgSchedule(const Clock& clock, const DateTimeDisplay& display, MessageSink& messages,
                           QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TdlgSchedule>()), model_(clock, display), messages_(messages) {
    ui_->setupUi(this);
    // The date and time fields use the display's patterns.
    ui_->dtAtDate->setDisplayFormat(display.datePattern());
    for (QTimeEdit* edit : {ui_->dtAtTime, ui_->dtDailyAt, ui_->dtWeeklyAt})
        edit->setDisplayFormat(display.timePattern());

    connect(ui_->dtAtDate, &QDateEdit::dateChanged, this, &TdlgSchedule::AtChange);
    connect(ui_->dtAtTime, &QTimeEdit::timeChanged, this, &TdlgSchedule::AtChange);
    // The up-down boxes write their text only when first shown; written now, showing the dialog
    // is not taken for a change of the interval.
    for (QSpinBox* box : {ui_->edHours, ui_->edMins})
        Editor(box)->setText(QStringLiteral("0"));
    // The fields' own edits: an emptied field is a change too, which the up-down box alone
    // would not report.
    connect(Editor(ui_->edHours), &QLineEdit::textChanged, this, &TdlgSchedule::EveryChange);
    connect(Editor(ui_->edMins), &QLineEdit::textChanged, this, &TdlgSchedule::EveryChange);
    connect(ui_->dtDailyAt, &QTimeEdit::timeChanged, this, &TdlgSchedule::DailyChange);
    connect(ui_->dtWeeklyAt, &QTimeEdit::timeChanged, this, &TdlgSchedule::WeeklyChange);
    for (QCheckBox* box : {ui_->cbMon, ui_->cbTue, ui_->cbWed, ui_->cbThu, ui_->cbFri, ui_->cbSat, ui_->cbSun})
        connect(box, &QCheckBox::toggled, this, &TdlgSchedule::WeeklyChange);
    const std::pair<QRadioButton*, ScheduleModel::Kind> radios[] = {
        {ui_->rbAt, ScheduleModel::Kind::At},
        {ui_->rbEvery, ScheduleModel::Kind::Every},
        {ui_->rbDaily, ScheduleModel::Kind::Daily},
        {ui_->rbWeekly, ScheduleModel::Kind::Weekly},
    };
    for (const auto& [radio, kind] : radios)
        connect(radio, &QRadioButton::clicked, this, [this, kind = kind] {
            model_.Select(kind);
            RefreshSchedule();
        });
    connect(ui_->btnOK, &QPushButton::clicked, this, &TdlgSchedule::btnOKClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

TdlgSchedule::~TdlgSchedule() = default;

void TdlgSchedule::FormShow() {
    // The model sets its values first. The blockers keep the date and time setters from calling
    // AtChange, which would feed the same values back into the model.
    model_.FormShow();
    {
        const QSignalBlocker date(ui_->dtAtDate), time(ui_->dtAtTime);
        ui_->dtAtDate->setDate(model_.atDate());
        ui_->dtAtTime->setTime(model_.atTime());
    }
    RefreshSchedule();
}

void TdlgSchedule::AtChange() {
    if (refreshing_)
        return;
    model_.AtChange(ui_->dtAtDate->date(), ui_->dtAtTime->time());
    RefreshSchedule();
}

void TdlgSchedule::EveryChange() {
    if (refreshing_)
        return;
    // The fields' own text, as typed: an emptied field reads as empty, not as its last value.
    model_.EveryChange(Editor(ui_->edHours)->text(), Editor(ui_->edMins)->text());
    RefreshSchedule();
}

void TdlgSchedule::DailyChange() {
    if (refreshing_)
        return;
    model_.DailyChange(ui_->dtDailyAt->time());
    RefreshSchedule();
}

void TdlgSchedule::WeeklyChange() {
    if (refreshing_)
        return;
    // Index 0 is Monday through 6 for Sunday, following the order of boxes.
    ScheduleModel::DayBoxes days{};
    const QCheckBox* boxes[] = {ui_->cbMon, ui_->cbTue, ui_->cbWed, ui_->cbThu, ui_->cbFri, ui_->cbSat, ui_->cbSun};
    for (int i = 0; i < 7; ++i)
        days[i] = boxes[i]->isChecked();
    model_.WeeklyChange(ui_->dtWeeklyAt->time(), days);
    RefreshSchedule();
}

void TdlgSchedule::RefreshSchedule() {
    // Set while controls are written: setText on a field's line edit emits textChanged, which
    // would otherwise call EveryChange again.
    refreshing_ = true;
    switch (model_.kind()) {
    case ScheduleModel::Kind::At:
        ui_->rbAt->setChecked(true);
        break;
    case ScheduleModel::Kind::Every:
        ui_->rbEvery->setChecked(true);
        break;
    case ScheduleModel::Kind::Daily:
        ui_->rbDaily->setChecked(true);
        break;
    case ScheduleModel::Kind::Weekly:
        ui_->rbWeekly->setChecked(true);
        break;
    }
    // A field put right (emptied, or above its most) shows the text that was used.
    if (model_.kind() == ScheduleModel::Kind::Every) {
        // Each field is rewritten only when it differs from the model's text, so a field the model
        // accepted is not reset while being typed in.
        for (auto [box, text] : {std::pair(ui_->edHours, model_.hoursText()), std::pair(ui_->edMins, model_.minutesText())})
            if (Editor(box)->text() != text)
                Editor(box)->setText(text);
    }
    ui_->lblSchedule->setText(model_.ScheduleLabel());
    ui_->lblNextRun->setText(model_.NextRunLabel());
    refreshing_ = false;
}

void TdlgSchedule::btnOKClick() {
    // On failure the model shows its own message through messages_, and the dialog stays open.
    if (model_.OkClick(messages_))
        accept();
}
