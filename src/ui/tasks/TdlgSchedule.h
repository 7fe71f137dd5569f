#pragma once

#include "schedule/ScheduleModel.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TdlgSchedule;
}
class MessageSink;

// The Schedule Task dialog: once at a moment, at an interval, daily or weekly. Each control
// selects its kind and the labels show the schedule and its next run at once. It always opens on
// At with today's date and the current time. After OK the caller reads model().
class TdlgSchedule : public QDialog {
    Q_OBJECT
public:
    TdlgSchedule(const Clock& clock, const DateTimeDisplay& display, MessageSink& messages,
                 QWidget* parent = nullptr);
    ~TdlgSchedule() override;

    const ScheduleModel& model() const { return model_; }

    // Sets the At pickers to now and computes the results.
    void FormShow();

private:
    void AtChange();
    void EveryChange();
    void DailyChange();
    void WeeklyChange();
    // Shows the model's results: the radio of its kind, the interval fields as put right, the
    // labels.
    void RefreshSchedule();
    void btnOKClick();

    std::unique_ptr<Ui::TdlgSchedule> ui_;
    ScheduleModel model_;
    MessageSink& messages_;
    bool refreshing_ = false;
};
