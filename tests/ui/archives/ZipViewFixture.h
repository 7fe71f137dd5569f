#pragma once

#include "ui/archives/ArchiveHomeFixture.h"

#include "archive/TXceedZip.h"
#include "engine/archives/ZipArchives.h"
#include "ui/archives/TFormZip.h"
#include "ui/archives/ZipCommands.h"
#include "ui/archives/ZipTreeModel.h"
#include "ui/archives/ZipTreeView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMap>
#include <QTest>
#include <QTreeView>
#include <memory>

// A fresh home with the open archives and their views shown side by side in one window, as the
// main window places them; every model is watched by Qt's model tester.
class ZipViewFixture : public ArchiveHomeFixture {
protected:
    void SetUp() override {
        ArchiveHomeFixture::SetUp();
        archives = std::make_unique<ZipArchives>(app());
        commands = std::make_unique<ZipCommands>(app(), *archives);
        QObject::connect(commands.get(), &ZipCommands::status,
                         [this](const QString& text, int, int) { statuses.append(text); });
        window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        layout->addWidget(commands->Tree());
        layout->addWidget(commands->Pages());
        layout->addWidget(commands->Properties());
        window->resize(900, 500);
        window->show();
        // Focus moves only inside the active window.
        QApplication::setActiveWindow(window.get());
        for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(commands->Tree()),
                                        static_cast<QAbstractItemView*>(PagesView()),
                                        static_cast<QAbstractItemView*>(List())})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    }
    void TearDown() override {
        testers.clear();
        window.reset();
        commands.reset();
        archives.reset();
    }

    QString work(const QString& relative = {}) const { return root.path() + "/work/" + relative; }

    static QString writeFile(const QString& full, const QByteArray& data) {
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << full.toStdString();
        file.write(data);
        return full;
    }

    // An archive made by the component from files of the work folder, entries named as given.
    QString makeArchive(const QString& name, const QMap<QString, QByteArray>& files) {
        const QString source = work("src-" + name + "/");
        for (auto it = files.begin(); it != files.end(); ++it)
            writeFile(source + it.key(), it.value());
        TXceedZip zip;
        zip.ProcessEvents = false;
        zip.ZipFileName = work(name);
        zip.BaseDirectory = source;
        zip.FilesToProcess = files.keys();
        EXPECT_EQ(zip.AddFiles(0), 0);
        return work(name);
    }

    // Entry names of an archive as the component lists them.
    static QStringList entriesOf(const QString& archive) {
        TXceedZip zip;
        zip.ProcessEvents = false;
        zip.ZipFileName = archive;
        QStringList names;
        zip.OnListing = [&](TXceedZip&, const TXcdFileStats& s) { names.append(s.FileName); };
        zip.FilesToProcess = {"*.*"};
        zip.ListFiles();
        names.sort();
        return names;
    }

    ZipTreeModel& TreeModel() const { return commands->Tree()->Model(); }
    QTreeView* PagesView() const { return qobject_cast<QTreeView*>(commands->Pages()); }
    QTreeView* List() const { return commands->Properties()->List(); }

    // The tree as the views see it: "name[child,child]".
    QString treeText(const QModelIndex& at = {}) const {
        const QAbstractItemModel& m = TreeModel();
        QStringList children;
        for (int row = 0; row < m.rowCount(at); ++row)
            children.append(treeText(m.index(row, 0, at)));
        const QString own = at.isValid() ? at.data().toString() : QString();
        if (children.isEmpty())
            return own;
        return own + "[" + children.join(",") + "]";
    }

    // The text of every cell of a list row.
    QStringList rowTexts(int row) const {
        QStringList cells;
        for (int c = 0; c < List()->model()->columnCount(); ++c)
            cells.append(List()->model()->index(row, c).data().toString());
        return cells;
    }

    // Clicks a row of a view at its centre.
    static void click(QAbstractItemView* view, const QModelIndex& at,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        view->scrollTo(at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(at).center());
    }

    std::unique_ptr<ZipArchives> archives;
    std::unique_ptr<ZipCommands> commands;
    std::unique_ptr<QWidget> window;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    QStringList statuses;
};
