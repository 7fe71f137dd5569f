/*
 * Tests DetectSystemProxy, which takes an environment and a GSettingsReader callback and returns
 * "host:port" or an empty string. Desktop turns a table into such a reader. Each case sets only
 * the listed variables and desktop answers. The expected results show the order: http_proxy first,
 * then HTTP_PROXY, then the desktop's manual setting. A value that is not an HTTP proxy falls
 * through to the next source.
 */
#include "platform/SystemProxy.h"
#include "support/QtPrinters.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

// A desktop whose gsettings answers from a table.
GSettingsReader Desktop(const QMap<QString, QString>& answers) {
    // The reader drops its first argument and joins the rest with blanks to form the table key. A
    // key not in the table gives an empty string, as for an unset setting.
    return [answers](const QStringList& arguments) { return answers.value(arguments.mid(1).join(' ')); };
}

const QMap<QString, QString> kManualDesktop = {
    {"org.gnome.system.proxy mode", "'manual'\n"},
    {"org.gnome.system.proxy.http host", "'10.2.2.2'\n"},
    {"org.gnome.system.proxy.http port", "8080\n"},
};

TEST(SystemProxy, TakesTheFirstSourceThatNamesAnHttpProxy) {
    struct Case {
        const char* name;
        QMap<QString, QString> variables;
        QMap<QString, QString> desktop;
        QString expected;
    };
    const QList<Case> cases = {
        {"scheme and slash dropped", {{"http_proxy", "http://10.1.1.1:3128/"}}, kManualDesktop, "10.1.1.1:3128"},
        {"no scheme", {{"http_proxy", "10.1.1.1:3128"}}, {}, "10.1.1.1:3128"},
        {"account dropped", {{"http_proxy", "http://user:pw@proxy.lan:80"}}, {}, "proxy.lan:80"},
        {"upper-case variable next", {{"HTTP_PROXY", "http://10.1.1.9:3128"}}, {}, "10.1.1.9:3128"},
        {"lower-case variable first", {{"http_proxy", "a:1"}, {"HTTP_PROXY", "b:2"}}, {}, "a:1"},
        {"another kind of proxy falls through", {{"http_proxy", "socks5://10.1.1.1:1080"}}, kManualDesktop,
         "10.2.2.2:8080"},
        {"desktop only", {}, kManualDesktop, "10.2.2.2:8080"},
        {"desktop not manual", {}, {{"org.gnome.system.proxy mode", "'auto'"}, {"org.gnome.system.proxy.http host", "'h'"}}, ""},
        {"desktop without host", {}, {{"org.gnome.system.proxy mode", "'manual'"}}, ""},
        {"nothing", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an empty environment, so the machine's own proxy variables cannot change the
        // result.
        QProcessEnvironment env;
        for (auto it = c.variables.begin(); it != c.variables.end(); ++it)
            env.insert(it.key(), it.value());
        EXPECT_EQ(DetectSystemProxy(env, Desktop(c.desktop)), c.expected);
    }
}

} // namespace
