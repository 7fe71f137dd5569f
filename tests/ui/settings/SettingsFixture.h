#pragma once

#include "engine/documents/FileTypes.h"
#include "platform/MessageSink.h"
#include "platform/RegistryStore.h"

#include <QDialog>
#include <QTemporaryDir>
#include <functional>

// A settings store in a scratch folder holding three file type groups, and a message sink that
// answers questions as prepared.
struct SettingsFixture {
    QTemporaryDir root;
    RegistryStore store{root.filePath("settings.reg")};
    ScriptedMessageSink messages;

    SettingsFixture() {
        SetGroup(store, "HTML", ".htm;.html;.shtm;.shtml;.asp;");
        SetGroup(store, "Images", ".gif;.jpg;.jpeg;.png;");
        SetGroup(store, "Audio", ".wav;.mid;");
    }
    QString profilesFolder() const { return root.filePath("Profiles") + "/"; }
};

// Answers a dialog by running `fill` on it (which presses its buttons) and returning its result.
template <class Dialog>
std::function<int(QDialog&)> AnswerWith(std::function<void(Dialog&)> fill, int* shown = nullptr) {
    return [fill, shown](QDialog& dialog) {
        if (shown)
            ++*shown;
        dialog.setResult(QDialog::Rejected);
        fill(dynamic_cast<Dialog&>(dialog));
        return dialog.result();
    };
}
