/*
 * Carries out the commands that list profiles and file type groups and that read or write program
 * settings. All three read from the engine context's app object or store. settings prints every
 * value under the settings key when given no arguments, prints one value when given a name, and
 * writes one when given a name and a value. Writes of the two temp, downloads and intranet folder
 * settings and of the user agent go through TTKApp setters, and all others go straight to the
 * store as a number or as text.
 */
#include "app/cli/CliCommand.h"

#include "engine/run/EngineContext.h"
#include "engine/documents/FileTypes.h"
#include "engine/documents/RegistryKeys.h"
#include "engine/documents/TTKApp.h"
#include "profiles/TTKProfile.h"
#include "platform/RegistryStore.h"

namespace tarvik::cli {

int RunProfilesCommand(CliCall& call) {
    const QStringList names = TTKProfile::ListNamed(call.engine.app().ProfilesFolder);
    for (const QString& name : names)
        call.out << name << "\n";
    return 0;
}

int RunFileTypesCommand(CliCall& call) {
    // Names and extensions are paired by index; a missing extension entry prints as empty.
    const QStringList names = GetGroupNames(call.engine.store());
    const QStringList data = GetGroupExtensions(call.engine.store());
    for (qsizetype i = 0; i < names.size(); ++i)
        call.out << names[i] << "\t" << data.value(i) << "\n";
    return 0;
}

int RunSettingsCommand(CliCall& call) {
    RegistryStore& store = call.engine.store();
    const QString key = QString::fromLatin1(kRegSettingsKey);
    // Prints by stored type: a number for dwords, the text for strings, otherwise the raw bytes.
    auto print = [&](const RegistryStore::Value& v) {
        call.out << v.name << "=";
        if (v.type == RegistryStore::Value::Type::Dword)
            call.out << v.dword;
        else if (v.type == RegistryStore::Value::Type::String)
            call.out << v.text;
        else
            call.out << v.raw;
        call.out << "\n";
    };
    TTKApp& app = call.engine.app();
    if (call.args.isEmpty()) {
        // The folders are filled in on first access; show them as the program uses them.
        app.GetDownloadsFolder();
        app.GetIntranetFolder();
        for (const RegistryStore::Value& v : store.values(key))
            print(v);
        call.out << "Temp Folder (in use)=" << app.GetTempFolder() << "\n";
        return 0;
    }
    const QString name = call.args[0];
    if (call.args.size() == 1) {
        // Lookup is under the settings key; an unknown name is bad input.
        const auto v = store.value(key, name);
        if (!v) {
            call.err << "tarvik-cli: no value named " << name << "\n";
            return kExitBadInput;
        }
        print(*v);
        return 0;
    }
    const QString value = call.args[1];
    // Known values keep their types; others take the type they already have, else text.
    const auto old = store.value(key, name);
    // The type comes from the stored value, then known settings override it by a case-insensitive
    // match and give the spelling the value is written under.
    bool integer = old && old->type == RegistryStore::Value::Type::Dword;
    QString canonical = old ? old->name : name;
    for (const TTKApp::KnownSetting& known : TTKApp::KnownSettings()) {
        if (name.compare(QLatin1String(known.name), Qt::CaseInsensitive) == 0) {
            integer = known.integer;
            canonical = QLatin1String(known.name);
        }
    }
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    // Only integer settings need a number; for text settings the parsed number goes unused.
    if (integer && !isNumber) {
        call.err << "tarvik-cli: " << canonical << " takes a whole number\n";
        return kExitBadInput;
    }
    // These four names go through the app's setters rather than the store.
    if (name.compare("Temp Folder", Qt::CaseInsensitive) == 0)
        app.SetTempFolder(value);
    else if (name.compare("Downloads Folder", Qt::CaseInsensitive) == 0)
        app.SetDownloadsFolder(value);
    else if (name.compare("Local Intranet Folder", Qt::CaseInsensitive) == 0)
        app.SetIntranetFolder(value);
    else if (name.compare("User Agent", Qt::CaseInsensitive) == 0)
        app.SetUserAgent(value);
    else if (integer)
        store.setDword(key, canonical, static_cast<quint32>(number));
    else
        store.setString(key, canonical, value);
    return 0;
}

} // namespace tarvik::cli
