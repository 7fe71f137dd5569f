#pragma once

#include "ui/settings/DialogRunner.h"

#include <QDialog>
#include <memory>

class QListWidgetItem;
class TProfilePanel;
class TTKApp;
class TTKProfile;

namespace Ui {
class TdlgEditProfile;
}

// The profiles editor: the named profiles of the profiles folder on the left, the controls of the
// selected one on the right. A change is kept only when the user agrees to save it on leaving the
// row, or when the profile is renamed; closing drops it.
class TdlgEditProfile : public QDialog {
    Q_OBJECT
public:
    explicit TdlgEditProfile(TTKApp& app, QWidget* parent = nullptr);
    ~TdlgEditProfile() override;

    TProfilePanel& panel() const { return *panel_; }
    void setDialogRunner(DialogRunner runner);

    void ListProfiles();
    void ShowProfile();
    void CollectProfile();
    void SaveShownProfile();

    bool isModified() const { return modified_; }
    bool isLoading() const { return loading_; }
    const TTKProfile* shownProfile() const { return shown_.get(); }

    // What the first activation of the window does: the user's edits count from then on.
    void FormActivate();

protected:
    bool event(QEvent* event) override;

private:
    void RowChanging();
    void RowChanged(QListWidgetItem* current);
    void Dirty();
    void NewProfile();
    void DeleteProfile();
    void CaptionEdited(QListWidgetItem* item);
    QString PathOf(const QString& name) const;

    TTKApp& app_;
    std::unique_ptr<Ui::TdlgEditProfile> ui;
    TProfilePanel* panel_;
    std::unique_ptr<TTKProfile> shown_;
    QString shownCaption_;
    bool modified_ = false;
    bool loading_ = true;
    bool activated_ = false;
};
