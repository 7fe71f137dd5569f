#pragma once

#include "schedule/RunTaskSummary.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TdlgRunTask;
}
class QRadioButton;

// Asks how to run a task that ran before: the summary of the earlier run and the four ways to
// run it again. "&Run" (also Enter) accepts with the chosen way, Resume unless another was picked.
class TdlgRunTask : public QDialog {
    Q_OBJECT
public:
    explicit TdlgRunTask(const RunTaskSummary& summary, QWidget* parent = nullptr);
    ~TdlgRunTask() override;

    RunTaskSummary::Choice Choice() const;

private:
    void FormShow();
    void ShowDescription();
    QRadioButton* Radio(RunTaskSummary::Choice choice) const;

    std::unique_ptr<Ui::TdlgRunTask> ui_;
    RunTaskSummary summary_;
};
