/*
 * Copies a task's name, status and counters when it is constructed, and derives from them the
 * dialog caption, the table rows and the description. The static functions map each Choice to its
 * caption, its description and its run mode, and map a caption back to a Choice. Because the
 * figures are copied, later changes to the task do not show in a summary that has already been
 * made.
 */
#include "schedule/RunTaskSummary.h"

#include "engine/documents/TTKTask.h"

RunTaskSummary::RunTaskSummary(const TTKTask& task)
    : taskName_(task.TaskName), status_(task.Status), pagesSaved_(task.PagesSaved),
      resourcesSaved_(task.ResourcesSaved), pageErrors_(task.PageErrors),
      resourceErrors_(task.ResourceErrors), totalPages_(task.TotalPages),
      totalResources_(task.TotalResources) {}

QString RunTaskSummary::Caption() const {
    return "Tarvik - Run Task (" + taskName_ + ")";
}

QList<RunTaskSummary::Row> RunTaskSummary::Rows() const {
    // The total column is pages plus media, so 10 pages and 4 media give "10", "4" and "14".
    auto row = [](const char* label, int pages, int media) {
        return Row{QString::fromLatin1(label), QString::number(pages), QString::number(media),
                   QString::number(pages + media)};
    };
    // Downloaded takes the errors away from the saved counts: 12 saved pages with 2 page errors
    // show 10. Queued is the total less the saved count: 20 pages in total with 12 saved show 8.
    return {
        row("Downloaded", pagesSaved_ - pageErrors_, resourcesSaved_ - resourceErrors_),
        row("Queued", totalPages_ - pagesSaved_, totalResources_ - resourcesSaved_),
        Row{QStringLiteral("New/Modified"), {}, {}, {}},
        row("Errors", pageErrors_, resourceErrors_),
    };
}

QString RunTaskSummary::Description() const {
    // Only zipped and complete count as finished. Any other status gives the incomplete text
    // before errors are looked at.
    if (status_ != tsZipped && status_ != tsTaskComplete)
        return QStringLiteral("This task was previously run but is incomplete.");
    // An error of either kind chooses the second text. This is the same test SmartRecoveryEnabled
    // makes.
    if (pageErrors_ + resourceErrors_ > 0)
        return QStringLiteral(
            "This task has run to completion but contains some URL's. which failed to download.");
    return QStringLiteral("This task has successfully run to completion.");
}

QString RunTaskSummary::ChoiceName(Choice choice) {
    switch (choice) {
    case Choice::Restart:
        return QStringLiteral("Restart");
    case Choice::Resume:
        return QStringLiteral("Resume");
    case Choice::SmartUpdate:
        return QStringLiteral("SmartUpdate");
    case Choice::SmartRecovery:
        return QStringLiteral("SmartRecovery");
    }
    // Reached only for a value outside the four enumerators, which gets an empty caption.
    return {};
}

QString RunTaskSummary::ChoiceDescription(Choice choice) {
    switch (choice) {
    case Choice::Restart:
        return QStringLiteral("Reruns the task again from the start.");
    case Choice::Resume:
        return QStringLiteral("Resumes the task from where it was last stopped.");
    case Choice::SmartUpdate:
        return QStringLiteral("Reruns the task and downloads only items which are new or have changed.");
    case Choice::SmartRecovery:
        return QStringLiteral("Retry downloading URL's which have failed");
    }
    return {};
}

quint8 RunTaskSummary::RunModeFor(Choice choice) {
    switch (choice) {
    case Choice::Restart:
        return rmRestart;
    case Choice::Resume:
        return rmResume;
    case Choice::SmartUpdate:
        return rmSmartUpdate;
    case Choice::SmartRecovery:
        return rmSmartRecovery;
    }
    // A value outside the four enumerators runs as Resume, the same as kDefaultChoice.
    return rmResume;
}

std::optional<RunTaskSummary::Choice> RunTaskSummary::ChoiceNamed(const QString& name) {
    // Matching goes through ChoiceName, so captions and lookup stay in step: "smartupdate" finds
    // SmartUpdate, while "Smart Update" finds nothing and gives nullopt.
    for (Choice c : {Choice::Restart, Choice::Resume, Choice::SmartUpdate, Choice::SmartRecovery})
        if (name.compare(ChoiceName(c), Qt::CaseInsensitive) == 0)
            return c;
    return std::nullopt;
}
