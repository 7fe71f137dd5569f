/*
 * Builds the views that watch a run and registers each with the main window through SetView. Host
 * returns their pointers for the caller. It also sets the window's browse hook to switch to the
 * Browse view and navigate there, so Host must run before anything calls that hook.
 */
#include "ui/main/RunViews.h"

#include "engine/documents/TTKApp.h"
#include "engine/run/TarvikEngine.h"
#include "platform/Endpoints.h"
#include "ui/browser/TFormBrowseHome.h"
#include "ui/browser/TFormBrowser.h"
#include "ui/main/MainWindowHooks.h"
#include "ui/main/TFormDownloader.h"
#include "ui/main/TFormExplore.h"
#include "ui/main/TFormStatus.h"
#include "ui/main/TFormTarvik.h"

RunViews RunViews::Host(TFormTarvik& window) {
    using View = TFormTarvik::View;
    TarvikEngine& engine = window.Engine();
    TTKApp& app = window.App();
    RunViews views;

    // The main window hosts the status strip itself.
    views.Status = window.StatusWindow();

    views.Sockets = new TFormDownloader(app, engine.Pool());
    window.SetView(View::Sockets, views.Sockets);
    views.Sockets->SetConnections(app.Connections);

    views.Explore = new TFormExplore(engine);
    window.SetView(View::Explore, views.Explore);

    views.Browser = new TFormBrowser(app);
    // Without a status strip, the browser and the home view get no status line.
    if (views.Status)
        views.Browser->SetStatusLine(views.Status->StatusLine());
    window.SetView(View::Browse, views.Browser);
    TFormBrowser* browser = views.Browser;
    window.Hooks().browse = [&window, browser](const QString& address) {
        window.ShowView(View::Browse);
        browser->NavigateTo(address);
    };

    // The home page is fetched when the Home view is first shown.
    views.Home = new TFormBrowseHome;
    if (views.Status)
        views.Home->SetStatusLine(views.Status->StatusLine());
    // The offline page is set before NavigateHome, so it is in place when the home address is
    // given.
    views.Home->SetOfflinePage(window.LocalHomePage());
    window.SetView(View::Home, views.Home);
    views.Home->NavigateHome(QString::fromLatin1(EndpointURL(Endpoint::ProductHome)));
    return views;
}
