#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QFontMetrics;
class QPushButton;

namespace Ui {
class TdlgAutoTarvik;
}

// Asks which profile fetches an address dropped on the main window: one button per profile
// name, then the wizard and Cancel. A profile's button and the wizard close with OK; the wizard
// leaves ChosenProfile empty.
class TdlgAutoTarvik : public QDialog {
    Q_OBJECT
public:
    TdlgAutoTarvik(const QString& address, const QStringList& profiles, QWidget* parent = nullptr);
    ~TdlgAutoTarvik() override;

    QString ChosenProfile() const { return chosen_; }
    // The height of each button of the column.
    static constexpr int ButtonHeight = 25;

    // `address` shortened from the left at its "/" separators until it fits `width`: the
    // leading part up to a separator gives way to "...".
    static QString ShortenAddress(const QString& address, const QFontMetrics& metrics, int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* AddButton(const QString& caption, const QString& name);
    void ShowAddress();

    std::unique_ptr<Ui::TdlgAutoTarvik> ui_;
    QString address_;
    QString chosen_;
};
