/*
 * Shows the summary of a task's earlier run and lets the user choose how to run it again. FormShow
 * enables the radio buttons the summary allows, fills and sizes the table, and checks the default
 * way. The radios' toggled signals keep the description label in step with the checked way. The
 * caller reads Choice after the dialog closes.
 */
#include "ui/tasks/TdlgRunTask.h"

#include "ui_TdlgRunTask.h"

#include <QHeaderView>

namespace {

// The loops over these run in this order, and Choice returns the first checked one.
constexpr RunTaskSummary::Choice kChoices[] = {RunTaskSummary::Choice::Restart, RunTaskSummary::Choice::Resume,
                                               RunTaskSummary::Choice::SmartUpdate,
                                               RunTaskSummary::Choice::SmartRecovery};

} // namespace

TdlgRunTask::TdlgRunTask(const RunTaskSummary& summary, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TdlgRunTask>()), summary_(summary) {
    ui_->setupUi(this);
    // Column 0 holds the labels; columns 1 to 3 hold right-aligned numbers.
    ui_->lvSummary->setColumnWidth(0, 110);
    for (int c = 1; c <= 3; ++c) {
        ui_->lvSummary->setColumnWidth(c, 55);
        ui_->lvSummary->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    ui_->lvSummary->header()->setSectionsClickable(false);
    ui_->lvSummary->header()->setStretchLastSection(false);
    connect(ui_->btnRun, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (RunTaskSummary::Choice choice : kChoices)
        connect(Radio(choice), &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ShowDescription();
        });
    FormShow();
}

TdlgRunTask::~TdlgRunTask() = default;

QRadioButton* TdlgRunTask::Radio(RunTaskSummary::Choice choice) const {
    switch (choice) {
    case RunTaskSummary::Choice::Restart:
        return ui_->rbRestart;
    case RunTaskSummary::Choice::Resume:
        return ui_->rbResume;
    case RunTaskSummary::Choice::SmartUpdate:
        return ui_->rbSmartUpdate;
    case RunTaskSummary::Choice::SmartRecovery:
        return ui_->rbSmartRecovery;
    }
    // Reached only for a value outside the four named ways.
    return ui_->rbResume;
}

void TdlgRunTask::FormShow() {
    for (RunTaskSummary::Choice choice : kChoices)
        Radio(choice)->setEnabled(summary_.Enabled(choice));
    ui_->lvSummary->clear();
    for (const RunTaskSummary::Row& row : summary_.Rows()) {
        auto* item = new QTreeWidgetItem(ui_->lvSummary, QStringList{row.label, row.pages, row.media, row.total});
        for (int c = 1; c <= 3; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The table is as tall as its four rows.
    QTreeWidget* table = ui_->lvSummary;
    // The header, both frame edges, two extra pixels and each row's hint add up to the height.
    // Equal minimum and maximum fix it so the table never scrolls.
    int height = table->header()->sizeHint().height() + 2 * table->frameWidth() + 2;
    for (int i = 0; i < table->topLevelItemCount(); ++i)
        height += table->sizeHintForRow(i);
    table->setMinimumHeight(height);
    table->setMaximumHeight(height);
    setWindowTitle(summary_.Caption());
    ui_->lblSummary->setText(summary_.Description());
    // Checking an already checked button sends no toggled signal, so the description is set
    // explicitly below.
    Radio(RunTaskSummary::kDefaultChoice)->setChecked(true);
    ShowDescription();
    ui_->btnRun->setFocus();
}

void TdlgRunTask::ShowDescription() {
    ui_->lblDesc->setText(RunTaskSummary::ChoiceDescription(Choice()));
}

RunTaskSummary::Choice TdlgRunTask::Choice() const {
    for (RunTaskSummary::Choice choice : kChoices)
        if (Radio(choice)->isChecked())
            return choice;
    // Reached when no radio is checked.
    return RunTaskSummary::kDefaultChoice;
}
