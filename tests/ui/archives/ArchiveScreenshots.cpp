/*
 * Builds two archives, opens both, selects a folder in one and saves pictures of the tree beside
 * its properties, the pages list, each of the three file-zip wizard pages, the Unzip dialog and
 * the drop zone. The pictures go to the folder named by TARVIK_SCREENSHOT_DIR.
 */
#include "ui/archives/ZipViewFixture.h"

#include "ui/archives/TFormDropBar.h"
#include "ui/archives/TFormExtract.h"
#include "ui/archives/TwizFileZip.h"

#include <QLineEdit>
#include <QSplitter>

// Pictures of the archive windows for the documentation: run with TARVIK_SCREENSHOT_DIR set to the
// folder that receives them (docs/screenshots); skipped otherwise.
class ArchiveScreenshots : public ZipViewFixture {
protected:
    // Grabs the widget as drawn and fails the test, naming the picture, when the file cannot be
    // written.
    void Save(QWidget& widget, const QString& name) {
        ASSERT_TRUE(widget.grab().save(QDir(folder).filePath(name))) << name.toStdString();
    }
    QString folder = qEnvironmentVariable("TARVIK_SCREENSHOT_DIR");
};

TEST_F(ArchiveScreenshots, ArchiveWindows) {
    if (folder.isEmpty())
        GTEST_SKIP() << "TARVIK_SCREENSHOT_DIR is not set";
    QMap<QString, QByteArray> files;
    // Bodies of repeated bytes give each entry its own size and packed size in the pictures.
    files.insert("www.example.test/index.htm", QByteArray(4200, 'i'));
    files.insert("www.example.test/about.htm", QByteArray(2300, 'a'));
    files.insert("www.example.test/news/2026.htm", QByteArray(8100, 'n'));
    files.insert("www.example.test/images/logo.gif", QByteArray(1500, 'g'));
    files.insert("www.example.test/images/photo.jpg", QByteArray(12000, 'j'));
    files.insert("www.example.test/style.css", QByteArray(900, 'c'));
    const QString path = makeArchive("Example site.zip", files);
    archives->OpenZip(path);
    archives->OpenZip(makeArchive("Handbook.zip", {{"handbook/intro.htm", "intro"}}));
    archives->Select(archives->FindZip(path)->Folders.value("www.example.test/"));
    commands->Tree()->expandAll();

    // The tree and properties are placed in one splitter so both appear in a single picture.
    QSplitter panes;
    panes.addWidget(commands->Tree());
    panes.addWidget(commands->Properties());
    panes.setSizes({220, 640});
    panes.resize(860, 300);
    panes.show();
    QApplication::processEvents();
    Save(panes, "archive-tree-and-properties.png");

    auto* pages = commands->Pages();
    // Detached so it is drawn alone as its own window, then given back a parent so panes owns and
    // destroys it.
    pages->setParent(nullptr);
    pages->resize(240, 160);
    pages->show();
    QApplication::processEvents();
    Save(*pages, "archive-pages.png");
    pages->setParent(&panes);

    TwizFileZip wizard(app(), archives->Zip, true, {work("src-Example site.zip/www.example.test/index.htm"),
                                                    work("src-Example site.zip/www.example.test/images")});
    wizard.show();
    Save(wizard, "file-zip-wizard-1.png");
    // Each Next moves to the following page before it is saved.
    wizard.Next();
    Save(wizard, "file-zip-wizard-2.png");
    wizard.Next();
    Save(wizard, "file-zip-wizard-3.png");

    TFormExtract unzip(app(), true);
    unzip.findChild<QLineEdit*>("edExtractTo")->setText(work());
    unzip.show();
    Save(unzip, "unzip-dialog.png");

    // The handlers do nothing; only the look of the zone is needed.
    TFormDropBar zone([](const QStringList&, TDropKeyState, QPoint) {}, nullptr, [] {});
    zone.show();
    // Resized after show to the zone's full size so the whole bar is drawn.
    zone.resize(TFormDropBar::FullWidth, TFormDropBar::FullHeight);
    QApplication::processEvents();
    Save(zone, "drop-zone.png");
}
