/*
 * Shows the pages model as a flat, read-only list without header and reports which page entry is
 * selected or first.
 */
#include "ui/archives/ZipPagesView.h"

#include "engine/archives/ZipArchives.h"
#include "ui/archives/ZipPagesModel.h"

ZipPagesView::ZipPagesView(ZipArchives& archives, ZipPagesModel& model, QWidget* parent)
    : QTreeView(parent), model_(model) {
    setObjectName(QStringLiteral("tvPages"));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(&model_);
    // Selects row 0 after each pages listing; a listing without pages leaves the selection as it
    // is.
    connect(&archives, &ZipArchives::pagesChanged, this, [this] {
        if (model_.rowCount() > 0)
            setCurrentIndex(model_.index(0));
    });
}

QString ZipPagesView::CurrentPath() const {
    return currentIndex().isValid() ? model_.PathAt(currentIndex().row()) : QString();
}

QString ZipPagesView::FirstPath() const {
    return model_.PathAt(0);
}
