#pragma once

#include <QString>

// The folders the program works in. Every path ends with "/".
struct AppFolders {
    // The home folder: tasks, profiles, skins, downloads and the settings store live here.
    // $TARVIK_HOME when set, else ~/.local/share/Tarvik/.
    QString home;
    // Read-only defaults shipped with the program (FTypes.reg, profiles, skins, help pages).
    QString data;
    // The system's temporary folder.
    QString systemTemp;
    // The folder in which the default "My Intranet" folder lies: $TARVIK_HOME when set, else ~.
    QString intranetParent;

    // From the environment, for the programs.
    static AppFolders fromEnvironment();
    // Everything below one root, for tests: home = root/home/, temp = root/tmp/, intranet
    // parent = root/home/, data = the shipped data unless given.
    static AppFolders under(const QString& root, const QString& data = QString());

    // The shipped data folder: $TARVIK_DATA, else the installation's share/tarvik, found from
    // the program's own folder, else the source tree's data folder.
    static QString shippedDataFolder();
};

// Appends "/" when missing.
QString WithTrailingSlash(const QString& path);
