#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TdlgEditURLFilter;
}

// The dialog in which one address filter rule is typed: a marker ("[AL]", "[PL]" or "[RL]") and
// the kind of list choose the explanation above the box; OK is offered only while the box holds
// text.
class TdlgEditURLFilter : public QDialog {
    Q_OBJECT
public:
    enum class ListKind { None, Include, Exclude };

    explicit TdlgEditURLFilter(QWidget* parent = nullptr);
    ~TdlgEditURLFilter() override;

    // The explanation for a list kind and marker; with no kind the label keeps its first text.
    void Prepare(ListKind kind, const QString& marker);
    static QString Explanation(ListKind kind, const QString& marker);

    QString FilterText() const;
    void SetFilterText(const QString& text);

private:
    std::unique_ptr<Ui::TdlgEditURLFilter> ui;
};
