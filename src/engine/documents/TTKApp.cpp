/*
 * Builds the one settings object from the store, keeps the working folders and the User-Agent, and
 * writes each changed preference back to the store. The constructor reads every preference once
 * into public fields and brings ranged values back into range. Each setter writes its value to the
 * store straight away. The folder getters instead read the store again on each call, add a default
 * when the value is empty and create the folder. The resolved User-Agent is the only value guarded
 * by a mutex, so request threads can read it while the options dialog changes it.
 */
#include "engine/documents/TTKApp.h"

#include "engine/documents/RegistryKeys.h"
#include "engine/documents/TTKTask.h"
#include "engine/documents/TempFiles.h"
#include "platform/Endpoints.h"
#include "platform/RegistryValues.h"

#include <QDir>

namespace {

// Converted once, so every read and write below names the same QString key.
const QString kSettings = QString::fromLatin1(kRegSettingsKey);

} // namespace

TTKApp::TTKApp(const AppFolders& folders, const Services& services, QObject* parent)
    : QObject(parent), folders_(folders), store_(services.store), clock_(services.clock),
      messages_(services.messages), web_(services.web), dateFormat_(services.dateFormat),
      tempFiles_(std::make_unique<TempFiles>(*this)) {
    // The accessors dereference these three without checks, so a missing one would crash on first
    // use; web_ alone may stay null.
    Q_ASSERT(store_ && clock_ && messages_);
    // The names are joined without a separator, so folders_.home must already end with "/".
    TasksFolder = folders_.home + "Tasks/";
    ProfilesFolder = folders_.home + "Profiles/";

    const RegistryStore& reg = *store_;
    BeepOnCompletion = ReadRegValue(reg, kSettings, "Beep On Completion", true);
    ZipPropertiesFirst = ReadRegValue(reg, kSettings, "Zip Properties First", false);
    // The pool and the balance only work within their ranges; a value edited by hand outside
    // them is brought back in.
    Connections = std::clamp(ReadRegValue(reg, kSettings, "Connections", 10), 1, 16);
    Priority = std::clamp(ReadRegValue(reg, kSettings, "Priority", 5), 0, 10);
    UseProxy = ReadRegValue(reg, kSettings, "Use Proxy", false);
    ProxyAddress = ReadRegValue(reg, kSettings, "Proxy Address", "");
    ProxyPort = ReadRegValue(reg, kSettings, "Proxy Port", "");
    ProxyAuthorization = ReadRegValue(reg, kSettings, "Proxy Authorization", "");
    Skin = ReadRegValue(reg, kSettings, "Skin", "Default");
    NoAds = ReadRegValue(reg, kSettings, "No Ads", false);
    MaxURLHistory = ReadRegValue(reg, kSettings, "Max URL History", 20);
    MaxFileHistory = ReadRegValue(reg, kSettings, "Max File History", 10);
    // The default covers only a missing value; a value stored but empty is replaced here, so ""
    // becomes "General".
    LastCategory = ReadRegValue(reg, kSettings, "Last Category", "General");
    if (LastCategory.isEmpty())
        LastCategory = "General";
    // The file path is set before reading, so every later save of the list goes to the same file.
    ActiveTasks.setFilePath(TasksFolder + "ActiveTasks.lst");
    // The paths are known from the start, so that a task saved before the task list attaches
    // their objects rewrites the file without dropping the others.
    for (const QString& path : ActiveTasks.readFile())
        if (!ActiveTasks.contains(path))
            ActiveTasks.append(path, nullptr);
    UserAgent = ReadRegValue(reg, kSettings, "User Agent", "");
    AllowSecureSites = ReadRegValue(reg, kSettings, "Allow Secure Sites", false);
    // Resolved once here, so request threads read ready bytes and never the stored label.
    resolvedUserAgent_ = ResolveUserAgent(UserAgent);
    FastProtocol = ReadRegValue(reg, kSettings, "Fast Protocol", false);

    // The choice of palette depends only on this count: a screen of 24 bits takes the first value
    // of each pair, and one of 8 bits takes the second.
    const bool manyColours = services.screenColourBits > 8;
    CaptionColor = manyColours ? MakeColor(0x00, 0x33, 0x66) : MakeColor(0x00, 0x40, 0x5F);
    WindowColor = manyColours ? MakeColor(0x33, 0x66, 0x99) : MakeColor(0x00, 0x40, 0x80);
    SplitterColor = manyColours ? MakeColor(0x31, 0x65, 0x9C) : MakeColor(0x00, 0x60, 0xA1);
    PanelColor = manyColours ? MakeColor(0xCE, 0xCF, 0xBD) : MakeColor(0xC0, 0xDC, 0xC0);
}

TTKApp::~TTKApp() = default;

// ---- User-Agent -----------------------------------------------------------------------------

QByteArray TTKApp::ResolveUserAgent(const QString& stored) {
    // An empty choice counts as the product's own agent, so a store that never held the value
    // still sends a header.
    if (stored.isEmpty() || stored == QLatin1String("Tarvik"))
        return ProductUserAgent();
    if (stored == QLatin1String("Internet Explorer 4.01"))
        return "Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)";
    if (stored == QLatin1String("Netscape Navigator 4.05"))
        return "Mozilla/4.05 [en] (Win95; I)";
    // The empty result means no User-Agent header at all, which differs from the empty stored
    // choice above.
    if (stored == QLatin1String("Anonymous"))
        return QByteArray();
    // Any other text is sent as written; "Mozilla/4.06 [en] (WinNT; I)" passes through unchanged,
    // and characters outside Latin-1 become "?".
    return stored.toLatin1();
}

QStringList TTKApp::UserAgentChoices() {
    // The first four are labels that ResolveUserAgent maps to a header; the rest are literal
    // values it passes through as they stand.
    return {"Tarvik",
            "Internet Explorer 4.01",
            "Netscape Navigator 4.05",
            "Anonymous",
            "Mozilla/4.0 (compatible; MSIE 4.01; Windows 98)",
            "Mozilla/4.0 (compatible; MSIE 4.01; Windows NT)",
            "Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)",
            "Mozilla/4.06 [en] (Win98; I ;Nav)",
            "Mozilla/4.06 [en] (Win95; I ;Nav)",
            "Mozilla/4.06 [en] (WinNT; I)"};
}

QByteArray TTKApp::ResolvedUserAgent() const {
    // Pairs with the lock in SetUserAgent, so a reader never sees the byte array half replaced.
    QMutexLocker locker(&userAgentLock_);
    return resolvedUserAgent_;
}

void TTKApp::SetUserAgent(const QString& value) {
    // The label and the store are written outside the lock; only the resolved bytes are shared
    // with other threads.
    UserAgent = value;
    WriteRegValue(*store_, kSettings, "User Agent", value);
    QMutexLocker locker(&userAgentLock_);
    resolvedUserAgent_ = ResolveUserAgent(value);
}

// ---- folders --------------------------------------------------------------------------------

QString TTKApp::EnsureFolder(const QString& path) const {
    // An empty path is handed back as it is, without touching the disk.
    if (!path.isEmpty())
        QDir().mkpath(path);
    return path;
}

QString TTKApp::GetDownloadsFolder() {
    QString path = ReadRegValue(*store_, kSettings, "Downloads Folder", "");
    // When nothing is stored, the setter writes the default and the second read returns it, so the
    // default stays in the store from then on; with home "/h/" the folder becomes "/h/Downloads/".
    if (path.isEmpty()) {
        SetDownloadsFolder(QString());
        path = ReadRegValue(*store_, kSettings, "Downloads Folder", "");
    }
    // The slash is added again because the stored value may have been edited by hand.
    return EnsureFolder(WithTrailingSlash(path));
}

void TTKApp::SetDownloadsFolder(const QString& path) {
    // An empty path resets the folder to its default instead of storing nothing.
    const QString value = path.isEmpty() ? folders_.home + "Downloads/" : WithTrailingSlash(path);
    WriteRegValue(*store_, kSettings, "Downloads Folder", value);
}

QString TTKApp::GetIntranetFolder() {
    QString path = ReadRegValue(*store_, kSettings, "Local Intranet Folder", "");
    if (path.isEmpty()) {
        SetIntranetFolder(QString());
        path = ReadRegValue(*store_, kSettings, "Local Intranet Folder", "");
    }
    return EnsureFolder(WithTrailingSlash(path));
}

void TTKApp::SetIntranetFolder(const QString& path) {
    // The default sits under intranetParent, not under home: "My Intranet/" below it.
    const QString value = path.isEmpty() ? folders_.intranetParent + "My Intranet/" : WithTrailingSlash(path);
    WriteRegValue(*store_, kSettings, "Local Intranet Folder", value);
}

QString TTKApp::GetTempFolder() {
    QString path = ReadRegValue(*store_, kSettings, "Temp Folder", "");
    // Unlike the downloads and intranet folders, this default is never written back, so it follows
    // the system temporary folder if that moves.
    if (path.isEmpty())
        path = folders_.systemTemp + "Tarvik/";
    return EnsureFolder(WithTrailingSlash(path));
}

void TTKApp::SetTempFolder(const QString& path) {
    // An empty path keeps the stored folder, whereas the other folder setters take an empty path
    // as a reset to the default.
    if (path.isEmpty())
        return;
    QString value = WithTrailingSlash(path);
    // The clean-up at exit removes the temporary folder only when its name holds the product's.
    if (!value.toLower().contains("tarvik"))
        value += "Tarvik/";
    WriteRegValue(*store_, kSettings, "Temp Folder", value);
}

QString TTKApp::GetSkinFolder() const {
    // Built from Skin alone; no check is made that the folder exists and nothing is created,
    // unlike the other folder getters.
    return folders_.home + "Skins/" + Skin + "/";
}

int TTKApp::GetSaveMode() const {
    // New tasks copy into the Personal Intranet until the user picks a mode: a folder of pages
    // opens in any browser, an archive needs the program.
    return ReadRegValue(*store_, kSettings, "Save Mode", 1) != 0 ? 1 : 0;
}

void TTKApp::SetSaveMode(int mode) {
    // Stored as 0 or 1 only, so the getter and the store always agree.
    WriteRegValue(*store_, kSettings, "Save Mode", mode != 0 ? 1 : 0);
}

// ---- setters --------------------------------------------------------------------------------

void TTKApp::SetBeepOnCompletion(bool value) {
    BeepOnCompletion = value;
    WriteRegValue(*store_, kSettings, "Beep On Completion", value);
}

void TTKApp::SetConnections(int value) {
    // The clamped value is both kept and written, so 0 is stored as 1 and 20 as 16.
    Connections = std::clamp(value, 1, 16);
    WriteRegValue(*store_, kSettings, "Connections", Connections);
}

void TTKApp::SetPriority(int value) {
    // Clamped to the same range the constructor uses, so 12 is stored as 10.
    Priority = std::clamp(value, 0, 10);
    WriteRegValue(*store_, kSettings, "Priority", Priority);
    // The balance starts afresh with the new weight.
    if (CurrentTask) {
        // These counters are reset only on the current task; other tasks keep their counts.
        CurrentTask->PagesTaken = 0;
        CurrentTask->ResourcesTaken = 0;
    }
}

void TTKApp::SetAllowSecureSites(bool value) {
    AllowSecureSites = value;
    WriteRegValue(*store_, kSettings, "Allow Secure Sites", value);
}

void TTKApp::SetUseProxy(bool value) {
    UseProxy = value;
    WriteRegValue(*store_, kSettings, "Use Proxy", value);
}

void TTKApp::SetProxyAddress(const QString& value) {
    ProxyAddress = value;
    WriteRegValue(*store_, kSettings, "Proxy Address", value);
}

void TTKApp::SetProxyPort(const QString& value) {
    ProxyPort = value;
    WriteRegValue(*store_, kSettings, "Proxy Port", value);
}

void TTKApp::SetProxyAuthorization(const QString& value) {
    ProxyAuthorization = value;
    WriteRegValue(*store_, kSettings, "Proxy Authorization", value);
}

void TTKApp::SetSkin(const QString& value) {
    Skin = value;
    WriteRegValue(*store_, kSettings, "Skin", value);
}

void TTKApp::SetFastProtocol(bool value) {
    FastProtocol = value;
    WriteRegValue(*store_, kSettings, "Fast Protocol", value);
}

void TTKApp::SetNoAds(bool value) {
    NoAds = value;
    WriteRegValue(*store_, kSettings, "No Ads", value);
}

void TTKApp::SetMaxURLHistory(int value) {
    // Unlike Connections and Priority, the history sizes are stored without any range check.
    MaxURLHistory = value;
    WriteRegValue(*store_, kSettings, "Max URL History", value);
}

void TTKApp::SetMaxFileHistory(int value) {
    MaxFileHistory = value;
    WriteRegValue(*store_, kSettings, "Max File History", value);
}

void TTKApp::SetLastCategory(const QString& value) {
    // An empty category would leave the task list on no folder at all at the next start.
    LastCategory = value.isEmpty() ? QStringLiteral("General") : value;
    // Writes the replaced value, so the store and the field never differ.
    WriteRegValue(*store_, kSettings, "Last Category", LastCategory);
}

// ---- other values of the settings key -------------------------------------------------------

const QList<TTKApp::KnownSetting>& TTKApp::KnownSettings() {
    // Built on the first call and shared after that. The list also holds values that other parts
    // own, such as "Compression" and "Extract Overwrite", so all of them can be handled by name
    // and type in one place.
    static const QList<KnownSetting> settings = {
        {"Beep On Completion", true},   {"Zip Properties First", true},  {"Connections", true},
        {"Priority", true},             {"Use Proxy", true},             {"Proxy Address", false},
        {"Proxy Port", false},          {"Proxy Authorization", false},  {"Skin", false},
        {"No Ads", true},               {"Max URL History", true},       {"Max File History", true},
        {"Last Category", false},       {"User Agent", false},           {"Downloads Folder", false},
        {"Local Intranet Folder", false}, {"Temp Folder", false},        {"Save Mode", true},
        {"Zip Last", true},             {"Last Zip Folder", true},       {"Last Unzip Folder", true},
        {"Zip Folder", false},          {"Unzip Folder", false},         {"Compression", true},
        {"Use Paths", true},            {"Action", true},                {"Extract Use Paths", true},
        {"Extract Overwrite", true},     {"Allow Secure Sites", true},
        {"Fast Protocol", true},
    };
    return settings;
}

// These follow the same rules as the constructor's reads: the default is returned only when the
// value is missing.
int TTKApp::ReadSetting(const QString& name, int def) const {
    return ReadRegValue(*store_, kSettings, name, def);
}

bool TTKApp::ReadSetting(const QString& name, bool def) const {
    return ReadRegValue(*store_, kSettings, name, def);
}

QString TTKApp::ReadSetting(const QString& name, const QString& def) const {
    return ReadRegValue(*store_, kSettings, name, def);
}
