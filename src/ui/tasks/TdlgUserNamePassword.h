#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TdlgUserNamePassword;
}

// The account of a site that asks for one. OK is possible only with both fields filled.
class TdlgUserNamePassword : public QDialog {
    Q_OBJECT
public:
    explicit TdlgUserNamePassword(QWidget* parent = nullptr);
    ~TdlgUserNamePassword() override;

    QString UserName() const;
    QString Password() const;
    void SetAccount(const QString& userName, const QString& password);

private:
    void UpdateOK();

    std::unique_ptr<Ui::TdlgUserNamePassword> ui_;
};
