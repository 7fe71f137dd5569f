/*
 * Saves pictures of the settings windows into the folder named by TARVIK_SCREENSHOT_DIR. These are
 * each page of the options dialog, the profile editor twice, the file type dialog on "Images" and
 * a URL filter dialog. A SettingsEngine home gives the dialogs the shipped groups and profiles.
 * Each window is shown before it is grabbed. Every grab must save, and a failed save fails the
 * test with the file's name.
 */
#include "SettingsEngine.h"
#include "ui/settings/TProfilePanel.h"
#include "ui/settings/TdlgEditFileType.h"
#include "ui/settings/TdlgEditProfile.h"
#include "ui/settings/TdlgEditURLFilter.h"
#include "ui/settings/TdlgOptions.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTabWidget>
#include <gtest/gtest.h>

// Pictures of the settings windows for the documentation: run with TARVIK_SCREENSHOT_DIR set to
// the folder that receives them (docs/screenshots); skipped otherwise.
TEST(SettingsScreenshots, SettingsWindows) {
    const QString folder = qEnvironmentVariable("TARVIK_SCREENSHOT_DIR");
    // Without the variable there is no destination, so the test skips rather than writing pictures
    // anywhere.
    if (folder.isEmpty())
        GTEST_SKIP() << "TARVIK_SCREENSHOT_DIR is not set";
    SettingsEngine f;
    auto save = [&](QWidget& w, const QString& name) {
        ASSERT_TRUE(w.grab().save(QDir(folder).filePath(name))) << name.toStdString();
    };

    TdlgOptions options(f.app());
    options.setProxyDetector({});
    // The pictures show folders as a user's home would have them, not the test's scratch folder.
    const std::pair<const char*, const char*> folders[] = {
        {"edTempFolder", "/tmp/Tarvik/"},
        {"edDownloadsFolder", "/home/anna/.local/share/Tarvik/Downloads/"},
        {"edZipFolder", "/home/anna/Zips/"},
        {"edUnzipFolder", "/home/anna/Unzipped/"},
        {"edIntranetFolder", "/home/anna/My Intranet/"},
    };
    // Overwrites the folder fields after the dialog was built, so they show these paths instead of
    // the scratch home's.
    for (const auto& [name, text] : folders)
        options.findChild<QLineEdit*>(name)->setText(QString::fromLatin1(text));
    options.show();
    auto* pages = options.findChild<QTabWidget*>("PageControl1");
    // One file name per tab page, in the tab widget's order; the loop below pairs page i with name
    // i.
    const char* names[] = {"options-general.png", "options-zip-folders.png", "options-connection.png",
                           "options-intranet.png"};
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        save(options, names[i]);
    }

    TdlgEditProfile editor(f.app());
    // A fixed size gives the pictures the same dimensions on every run.
    editor.resize(720, 600);
    editor.show();
    auto* list = editor.findChild<QListWidget*>("lvProfiles");
    list->setCurrentRow(3);
    save(editor, "profile-editor.png");
    // Scrolls the editor's panel so lbEx comes into view, which makes the second picture show the
    // lower part of the panel.
    editor.findChild<QScrollArea*>("scrollPanel")->ensureWidgetVisible(editor.findChild<QWidget*>("lbEx"));
    save(editor, "profile-editor-filters.png");

    TdlgEditFileType fileType(f.app().store());
    // Opens the file type dialog on the shipped "Images" group so the picture shows real
    // extensions.
    fileType.EditGroup("Images");
    fileType.show();
    save(fileType, "file-type.png");
    TdlgEditURLFilter filter;
    filter.Prepare(TdlgEditURLFilter::ListKind::Exclude, "[PL]");
    // Fills the filter's text after Prepare, so the picture shows an edited entry of the Exclude
    // list.
    filter.SetFilterText("[PL]catalog");
    filter.show();
    save(filter, "url-filter.png");
}
