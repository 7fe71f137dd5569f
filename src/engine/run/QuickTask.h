#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TTKApp;
class TTKTask;

// The one-step creation of a task from an address (the address bar's Go, drops, pastes, and the
// command line's "get").
struct QuickTaskRequest {
    QByteArray URL;
    QString ProfileName;   // a named profile; empty or "Custom" for a profile of the task's own
    bool MapOnly = false;  // the first run maps the site
    bool Intranet = false; // Personal Intranet mode instead of an archive
    QString Category = QStringLiteral("General");
    QString TargetArchive; // an archive the downloads are added to, or empty
};

struct QuickTaskResult {
    std::unique_ptr<TTKTask> Task;
    QString Error; // "Invalid URL." when the address is refused (SecureSitesOffText for https)
};

// What the windows say of an https address while secure sites are not allowed.
QString SecureSitesOffText();

// Makes the task: a unique name from the address in the category's folder, the named profile
// (or "Custom"), and the destination by the mode. An address without a scheme is completed to an
// http address whatever the profile; a named profile requires an http address (or https, when
// the "Allow Secure Sites" setting is on). An https address is refused while that setting is off.
// Nothing is saved.
QuickTaskResult CreateQuickTask(TTKApp& app, const QuickTaskRequest& request);
