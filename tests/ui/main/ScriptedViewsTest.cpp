#include "ui/main/ScriptedViews.h"

#include <QFile>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "support/WaitFor.h"

// A script names a page or a control in a file; the window brings it to the front through every
// tab it lies in and says so.
TEST(ScriptedViews, BringANamedPageOrControlToTheFront) {
    QTemporaryDir folder;
    QWidget window;
    auto* outer = new QTabWidget(&window);
    (new QVBoxLayout(&window))->addWidget(outer);
    outer->addTab(new QWidget, "first");
    auto* inner = new QTabWidget;
    inner->setObjectName("tsInner");
    outer->addTab(inner, "inner");
    inner->addTab(new QWidget, "a");
    auto* page = new QWidget;
    page->setObjectName("tsDeep");
    auto* edit = new QLineEdit(page);
    edit->setObjectName("edDeep");
    inner->addTab(page, "deep");
    window.show();

    const QString requests = folder.filePath("views");
    ScriptedViews views(window, requests);
    auto request = [&](const QByteArray& name) {
        QFile file(requests);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(name + "\n");
        file.close();
        QFile::remove(requests + ".shown");
        EXPECT_TRUE(WaitFor([&] { return QFile::exists(requests + ".shown"); }, 5000)) << name.constData();
    };
    request("tsDeep");
    EXPECT_EQ(outer->currentWidget(), inner);
    EXPECT_EQ(inner->currentWidget(), page);

    outer->setCurrentIndex(0);
    inner->setCurrentIndex(0);
    request("edDeep");
    EXPECT_EQ(outer->currentWidget(), inner);
    EXPECT_EQ(inner->currentWidget(), page);
    EXPECT_TRUE(WaitFor([&] { return edit->hasFocus(); }, 2000));
    EXPECT_FALSE(views.Show("nothing"));
}

// A tree named by the script also has the rows it shows written out: a child under its expanded
// parent, one blank pair deeper; a collapsed parent's children are not shown. A tree that is a
// tab's page by itself comes to the front and takes the focus, for the script's keys.
TEST(ScriptedViews, AnItemViewWritesTheRowsItShowsAndTakesTheFocus) {
    QTemporaryDir folder;
    QWidget window;
    auto* tabs = new QTabWidget(&window);
    (new QVBoxLayout(&window))->addWidget(tabs);
    tabs->addTab(new QLineEdit, "first");
    auto* tree = new QTreeView;
    tree->setObjectName("tvThings");
    tabs->addTab(tree, "things");
    QStandardItemModel model;
    auto* open = new QStandardItem("open");
    auto* shut = new QStandardItem("shut");
    model.appendRow(open);
    model.appendRow(shut);
    open->appendRow(new QStandardItem("inside"));
    open->child(0)->appendRow(new QStandardItem("deeper"));
    shut->appendRow(new QStandardItem("hidden"));
    tree->setModel(&model);
    tree->expand(open->index());
    tree->expand(open->child(0)->index());
    window.show();
    window.activateWindow();

    const QString requests = folder.filePath("views");
    ScriptedViews views(window, requests);
    QFile file(requests);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("tvThings\n");
    file.close();
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(requests + ".shown"); }, 5000));
    QFile rows(requests + ".rows");
    ASSERT_TRUE(rows.open(QIODevice::ReadOnly));
    EXPECT_EQ(rows.readAll(), "open\n  inside\n    deeper\nshut\n");
    EXPECT_EQ(tabs->currentWidget(), tree);
    EXPECT_TRUE(WaitFor([&] { return tree->hasFocus(); }, 2000));
}
