#pragma once

class TFormBrowseHome;
class TFormBrowser;
class TFormDownloader;
class TFormExplore;
class TFormStatus;
class TFormTarvik;

// The windows that watch a run, made for the main window and put in their places: the Sockets,
// Explore, Browse and Home views (the main window hosts the status strip itself and owns them all).
struct RunViews {
    TFormStatus* Status = nullptr;
    TFormDownloader* Sockets = nullptr;
    TFormExplore* Explore = nullptr;
    TFormBrowser* Browser = nullptr;
    TFormBrowseHome* Home = nullptr;

    static RunViews Host(TFormTarvik& window);
};
