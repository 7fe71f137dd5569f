#pragma once

#include <QTreeView>

class ZipArchives;
class ZipPagesModel;

// The pages tree `tvPages`: the HTML entries of the selected archive. After every pages listing
// the first page is selected.
class ZipPagesView : public QTreeView {
    Q_OBJECT
public:
    ZipPagesView(ZipArchives& archives, ZipPagesModel& model, QWidget* parent = nullptr);

    // The selected page's entry name, empty without one.
    QString CurrentPath() const;
    // The first page's entry name, empty without pages.
    QString FirstPath() const;

private:
    ZipPagesModel& model_;
};
