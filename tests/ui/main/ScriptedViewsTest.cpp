#include "ui/main/ScriptedViews.h"

#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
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
