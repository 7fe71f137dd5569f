#pragma once

#include "engine/documents/ActiveTaskList.h"
#include "platform/AppFolders.h"
#include "platform/DateTimeText.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

// An interface colour as 0xAARRGGBB (the form QColor takes).
using TColor = quint32;
constexpr TColor MakeColor(int r, int g, int b) {
    return 0xFF000000u | (quint32(r) << 16) | (quint32(g) << 8) | quint32(b);
}

class Clock;
class MessageSink;
class RegistryStore;
class TTKTask;
class TempFiles;
class WebLauncher;

// The settings object: every preference of the settings key, the working folders, the resolved
// User-Agent, the interface colours, the current task and the active tasks. One exists per
// process; it is created in main and handed to whatever needs it.
class TTKApp : public QObject {
    Q_OBJECT
public:
    struct Services {
        RegistryStore* store = nullptr;  // required
        Clock* clock = nullptr;          // required
        MessageSink* messages = nullptr; // required
        WebLauncher* web = nullptr;      // optional: opening addresses in the default browser
        int screenColourBits = 24;       // colour planes times bits per pixel of the screen
        DateTimeFormat dateFormat;       // the user's date and time conventions
    };

    TTKApp(const AppFolders& folders, const Services& services, QObject* parent = nullptr);
    ~TTKApp() override;

    // -- services --
    RegistryStore& store() const { return *store_; }
    Clock& clock() const { return *clock_; }
    MessageSink& messages() const { return *messages_; }
    WebLauncher* web() const { return web_; }
    const AppFolders& folders() const { return folders_; }
    const DateTimeFormat& dateFormat() const { return dateFormat_; }
    void setDateFormat(const DateTimeFormat& format) { dateFormat_ = format; }
    // What this program keeps in the temporary folder (task folders, its own folder).
    TempFiles& tempFiles() const { return *tempFiles_; }

    // -- values read at creation --
    bool BeepOnCompletion = true;
    bool ZipPropertiesFirst = false;
    int Connections = 10;
    int Priority = 5;
    bool UseProxy = false;
    QString ProxyAddress;
    QString ProxyPort;
    QString ProxyAuthorization;
    QString Skin;
    bool NoAds = false;
    int MaxURLHistory = 20;
    int MaxFileHistory = 10;
    QString LastCategory;
    QString UserAgent; // the stored choice (a label or a literal value)
    // Whether "https://" addresses are accepted and fetched; read by the transfer and page threads.
    std::atomic<bool> AllowSecureSites{false};
    // HTTP/1.1 with kept connections, one GET per item and gzip bodies instead of HEAD then GET
    // on a connection each; off by default.
    bool FastProtocol = false;

    const int QueueSaveInterval = 10;
    QString TasksFolder;
    QString ProfilesFolder;

    TColor CaptionColor = 0;
    TColor WindowColor = 0;
    TColor SplitterColor = 0;
    TColor PanelColor = 0;

    TTKTask* CurrentTask = nullptr;
    ActiveTaskList ActiveTasks;

    // -- folders: re-read on every call, created when missing; each ends with "/" --
    QString GetDownloadsFolder();
    QString GetIntranetFolder();
    QString GetTempFolder();
    QString GetSkinFolder() const;
    int GetSaveMode() const;

    // -- setters: store the value and write it at once --
    void SetBeepOnCompletion(bool value);
    void SetConnections(int value);
    void SetPriority(int value);
    void SetUseProxy(bool value);
    void SetProxyAddress(const QString& value);
    void SetProxyPort(const QString& value);
    void SetProxyAuthorization(const QString& value);
    void SetSkin(const QString& value);
    void SetNoAds(bool value);
    void SetMaxURLHistory(int value);
    void SetMaxFileHistory(int value);
    void SetLastCategory(const QString& value);
    void SetUserAgent(const QString& value);
    void SetAllowSecureSites(bool value);
    void SetFastProtocol(bool value);
    void SetDownloadsFolder(const QString& path);
    void SetIntranetFolder(const QString& path);
    void SetTempFolder(const QString& path);
    void SetSaveMode(int mode);

    // The User-Agent sent with requests; empty means no User-Agent header. Safe from any thread.
    QByteArray ResolvedUserAgent() const;
    // The header value a stored choice stands for.
    static QByteArray ResolveUserAgent(const QString& stored);
    // The choices the options dialog offers.
    static QStringList UserAgentChoices();

    // Every value the settings key may hold, with its type: true for integers and flags.
    struct KnownSetting {
        const char* name;
        bool integer;
    };
    static const QList<KnownSetting>& KnownSettings();

    // A reading of any value of the settings key (for values other Parts own).
    int ReadSetting(const QString& name, int def) const;
    bool ReadSetting(const QString& name, bool def) const;
    QString ReadSetting(const QString& name, const QString& def) const;

signals:
    void currentTaskChanged(TTKTask* task);

private:
    QString EnsureFolder(const QString& path) const;

    AppFolders folders_;
    RegistryStore* store_;
    Clock* clock_;
    MessageSink* messages_;
    WebLauncher* web_;
    DateTimeFormat dateFormat_;
    mutable QMutex userAgentLock_;
    QByteArray resolvedUserAgent_;
    std::unique_ptr<TempFiles> tempFiles_;
};
