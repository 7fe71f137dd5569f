/*
 * Moves a profile's fields to and from the "Profile" section of an ini document, and finds named
 * profile files in a folder. LoadFrom and SaveTo work on an IniFile the caller already holds, so a
 * task file can carry this section among its others. Load and Save wrap them around the file at
 * FilePath, and Save clears the section before SaveTo writes it again. ListNamed and NamedPath
 * agree on the "<folder>/<name>.tkp" form, so a listed name leads back to its file.
 */
#include "profiles/TTKProfile.h"

#include "platform/CommaText.h"
#include "platform/FolderListing.h"
#include "platform/IniFile.h"

#include <QDir>

namespace {
const QByteArray kSec = TTKProfile::kSection;
}

void TTKProfile::LoadFrom(const IniFile& ini) {
    ProfileName = ini.readString(kSec, "Profile Name");
    // A missing or empty key gives an empty list without calling SplitCommaText, so an unset
    // FileTypes stays empty.
    auto list = [&](const char* key) {
        const QByteArray v = ini.readString(kSec, key);
        return v.isEmpty() ? QList<QByteArray>() : SplitCommaText(v);
    };
    // static_cast keeps only the low 8 bits, so a stored 258 loads as 2, while values from 0 to
    // 255 pass unchanged.
    auto small = [&](const char* key, int def) {
        return static_cast<quint8>(ini.readInteger(kSec, key, def));
    };
    FileTypes = list("File Types");
    // These defaults (1, 2, -1, 1, 1, 1, true) differ from the member initialisers, which are all
    // 0 or false, so a profile loaded from an empty section does not equal a default-constructed
    // one.
    PageLocation = small("Page Location", 1);
    ResourceLocation = small("Resource Location", 2);
    Depth = ini.readInteger(kSec, "Depth", -1);
    AggressiveParser = small("Aggressive Parser", 1);
    ConvertFollowedLinks = small("Convert Followed Links", 1);
    ConvertUnfollowedLinks = small("Convert Unfollowed Links", 1);
    UseStartPageTitle = ini.readBool(kSec, "Use Start Page Title", true);
    URLFiltersExclude = list("URL Filters Exclude");
    URLFiltersInclude = list("URL Filters Include");
    // The four size limits default to 0 when their keys are missing.
    PageFileSizeMin = ini.readInteger(kSec, "Page File Size Min", 0);
    PageFileSizeMax = ini.readInteger(kSec, "Page File Size Max", 0);
    ResourceFileSizeMin = ini.readInteger(kSec, "Resource File Size Min", 0);
    ResourceFileSizeMax = ini.readInteger(kSec, "Resource File Size Max", 0);
}

void TTKProfile::SaveTo(IniFile& ini) const {
    ini.writeString(kSec, "Profile Name", ProfileName);
    ini.writeString(kSec, "File Types", JoinCommaText(FileTypes));
    ini.writeInteger(kSec, "Page Location", PageLocation);
    ini.writeInteger(kSec, "Resource Location", ResourceLocation);
    ini.writeInteger(kSec, "Depth", Depth);
    ini.writeInteger(kSec, "Aggressive Parser", AggressiveParser);
    ini.writeInteger(kSec, "Convert Followed Links", ConvertFollowedLinks);
    ini.writeInteger(kSec, "Convert Unfollowed Links", ConvertUnfollowedLinks);
    ini.writeBool(kSec, "Use Start Page Title", UseStartPageTitle);
    ini.writeString(kSec, "URL Filters Exclude", JoinCommaText(URLFiltersExclude));
    ini.writeString(kSec, "URL Filters Include", JoinCommaText(URLFiltersInclude));
    ini.writeInteger(kSec, "Page File Size Min", PageFileSizeMin);
    ini.writeInteger(kSec, "Page File Size Max", PageFileSizeMax);
    ini.writeInteger(kSec, "Resource File Size Min", ResourceFileSizeMin);
    ini.writeInteger(kSec, "Resource File Size Max", ResourceFileSizeMax);
}

void TTKProfile::Load() {
    // The IniFile is a temporary that lives only for this call; nothing is kept open afterwards.
    LoadFrom(IniFile(FilePath));
}

bool TTKProfile::Save(QString* error) {
    IniFile ini(FilePath);
    // The section's keys are written afresh so that they stand in the order of the format; the
    // section keeps its place among the others.
    for (const QByteArray& key : ini.keys(kSec))
        ini.deleteKey(kSec, key);
    // SaveTo writes every key again after the deletion loop, so keys the format no longer has are
    // gone from the section.
    SaveTo(ini);
    // Nothing reaches the disk until this call, and its result and error text are passed straight
    // on.
    return ini.save(error);
}

QStringList TTKProfile::ListNamed(const QString& profilesFolder) {
    QStringList names;
    const QDir dir(profilesFolder);
    // Only names whose file NamedPath finds: on a case-sensitive file system "X.TKP" is not
    // the file of profile "X".
    for (const QString& name :
         NamesEndingWith(dir, u".tkp", QDir::Files, QDir::Name | QDir::IgnoreCase, Qt::CaseSensitive))
        names.append(QFileInfo(name).completeBaseName());
    return names;
}

QString TTKProfile::NamedPath(const QString& profilesFolder, const QString& name) {
    QString folder = profilesFolder;
    // The separator is added only when it is missing, so "prof" and "prof/" both give
    // "prof/X.tkp".
    if (!folder.endsWith('/'))
        folder += '/';
    return folder + name + ".tkp";
}
