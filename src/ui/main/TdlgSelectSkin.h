#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TdlgSelectSkin;
}

// Lists the skins (the sub-folders of the skins folder) with the current one selected. Clicking a
// skin applies it at once through `apply`; the caller restores the remembered skin on Cancel.
class TdlgSelectSkin : public QDialog {
    Q_OBJECT
public:
    TdlgSelectSkin(const QString& skinsFolder, const QString& current, std::function<void(const QString&)> apply,
                   std::function<void()> download, QWidget* parent = nullptr);
    ~TdlgSelectSkin() override;

    QStringList Skins() const;
    void ChooseSkin(const QString& name);

private:
    std::unique_ptr<Ui::TdlgSelectSkin> ui_;
    std::function<void(const QString&)> apply_;
};
