#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class TwizFileZip;
}
class TTKApp;
class TXceedZip;

// The File Zip Wizard: three pages choose an archive and how files go into it, the files, and
// the compression. On Finish the zip component's `Compression`, `UsePaths` and `Recurse` are set
// and the choices stored; the caller then opens or creates `FileName()` and adds `Files()` with
// `Action()`.
class TwizFileZip : public QDialog {
    Q_OBJECT
public:
    // `files` presets the file list (items dropped on the program); `openExisting` says whether
    // the archive shown is one to open (Add, drops) or a new one (New File Zip).
    TwizFileZip(TTKApp& app, TXceedZip& zip, bool openExisting, const QStringList& files = {},
                QWidget* parent = nullptr);
    ~TwizFileZip() override;

    QString FileName() const;
    bool OpenExisting() const { return openExisting_; }
    int Action() const; // 0 add and replace, 1 freshen, 2 update
    const QStringList& Files() const { return files_; }
    int Page() const;

    // The file dialogs; tests answer them. Each returns the chosen path(s), empty when cancelled.
    std::function<QString(const QString& folder)> AskNewZip;
    std::function<QString(const QString& folder)> AskOpenZip;
    std::function<QStringList()> AskAddFiles;

    void AddFiles(const QStringList& paths);
    void Next();
    void Back();

private:
    void ShowPage(int page);
    void ShowFiles();
    void RemoveSelected();
    void NewZip();
    void OpenZip();
    bool CheckFileName();
    void Finish();
    void SetOpenExisting(bool existing);

    std::unique_ptr<Ui::TwizFileZip> ui_;
    TTKApp& app_;
    TXceedZip& zip_;
    bool openExisting_;
    QStringList files_;
    QString defaultFolder_;
    QString dialogFolder_;
};
