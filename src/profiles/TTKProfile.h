#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class IniFile;

// What and how much of a site a task fetches. Named profiles live one per ".tkp" file in the
// profiles folder; every task file carries its own copy in its section "Profile".
class TTKProfile {
public:
    static constexpr const char* kSection = "Profile";

    QString FilePath;
    QByteArray ProfileName;
    QList<QByteArray> FileTypes;       // extensions with their dot; empty means all types
    quint8 PageLocation = 0;           // 0 current directory, 1 current site, 2 anywhere
    quint8 ResourceLocation = 0;       // same values
    int Depth = 0;                     // -1 all levels, 0 start page only, n levels
    quint8 AggressiveParser = 0;       // 0 off, 1 scripts too, 2 every possible link
    quint8 ConvertFollowedLinks = 0;   // 0 none, 1 all followed links
    quint8 ConvertUnfollowedLinks = 0; // 0 none, 1 within the current site, 2 all
    bool UseStartPageTitle = false;
    QList<QByteArray> URLFiltersExclude;
    QList<QByteArray> URLFiltersInclude;
    int PageFileSizeMin = 0; // the four size limits are stored, never applied
    int PageFileSizeMax = 0;
    int ResourceFileSizeMin = 0;
    int ResourceFileSizeMax = 0;

    // Reads section "Profile" of FilePath, with the defaults for missing keys.
    void Load();
    // Writes section "Profile" of FilePath (other sections of the file are kept).
    bool Save(QString* error = nullptr);

    // The same, on a document that is read or written as a whole (task files).
    void LoadFrom(const IniFile& ini);
    void SaveTo(IniFile& ini) const;

    // Names of the named profiles in a folder: "*.tkp" files directly in it, without extension,
    // sorted without regard to case.
    static QStringList ListNamed(const QString& profilesFolder);
    // The file of a named profile.
    static QString NamedPath(const QString& profilesFolder, const QString& name);
};
