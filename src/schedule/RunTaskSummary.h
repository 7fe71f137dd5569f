#pragma once

#include <QList>
#include <QString>
#include <optional>

class TTKTask;

// What the run-task dialog shows about the earlier run of a task and how each choice runs it
// again. The figures are taken when the summary is made.
class RunTaskSummary {
public:
    enum class Choice { Restart, Resume, SmartUpdate, SmartRecovery };
    static constexpr Choice kDefaultChoice = Choice::Resume;

    struct Row {
        QString label;
        QString pages;
        QString media;
        QString total;
    };

    explicit RunTaskSummary(const TTKTask& task);

    QString Caption() const;
    // "Downloaded", "Queued", "New/Modified" (empty) and "Errors".
    QList<Row> Rows() const;
    // The text above the table.
    QString Description() const;
    bool SmartRecoveryEnabled() const { return pageErrors_ + resourceErrors_ > 0; }
    bool Enabled(Choice choice) const { return choice != Choice::SmartRecovery || SmartRecoveryEnabled(); }

    // The radio's caption, its description, and the run mode it stands for.
    static QString ChoiceName(Choice choice);
    static QString ChoiceDescription(Choice choice);
    static quint8 RunModeFor(Choice choice);
    // A choice by its caption, ignoring case.
    static std::optional<Choice> ChoiceNamed(const QString& name);

    static constexpr const char* kTableCaptions[3] = {"Pages", "Media", "Total"};

private:
    QString taskName_;
    int status_;
    int pagesSaved_, resourcesSaved_, pageErrors_, resourceErrors_, totalPages_, totalResources_;
};
