#pragma once

#include <QDialog>
#include <memory>

class RegistryStore;

namespace Ui {
class TdlgEditFileType;
}

// The dialog that makes a file type group or changes one. OK writes the group under the name in
// the box (so a changed name makes a new group beside the old one); Cancel changes nothing.
class TdlgEditFileType : public QDialog {
    Q_OBJECT
public:
    explicit TdlgEditFileType(RegistryStore& store, QWidget* parent = nullptr);
    ~TdlgEditFileType() override;

    // Edit mode: the group's name and its current extensions.
    void EditGroup(const QString& name);

    void accept() override;

private:
    RegistryStore& store_;
    std::unique_ptr<Ui::TdlgEditFileType> ui;
};
