#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFormExtract;
}
class QFileSystemModel;
class TTKApp;

// The Unzip dialog: the target folder (typed, or chosen in the folder tree), all or the selected
// files, and the two options, which are kept for the next time. "&Unzip" is offered only with a
// folder.
class TFormExtract : public QDialog {
    Q_OBJECT
public:
    TFormExtract(TTKApp& app, bool allFiles, QWidget* parent = nullptr);
    ~TFormExtract() override;

    QString Folder() const;
    bool AllFiles() const;
    bool UsePaths() const;
    bool Overwrite() const;
    QFileSystemModel& Folders() const { return *folders_; }

private:
    void FolderChosen(const QModelIndex& index);
    void Store();

    std::unique_ptr<Ui::TFormExtract> ui_;
    TTKApp& app_;
    QFileSystemModel* folders_;
};
