#pragma once

#include <QByteArray>

// The maker's pages that the program refers to: all lie under one base address. The base is a
// reserved name that never resolves, so nothing the program writes into saved pages can reach
// a real server.
enum class Endpoint {
    MakerHome,
    ProductHome,
    News,
    Tour,
    OnlineHelp,
    Skins,
    PageBanner,
    FrameBanner,
    PanoviewToolbar,
    PanoviewAdPane,
};

// "http://" + host, without a trailing "/".
QByteArray EndpointBase();
// Changes the base address (tests and packagers); every endpoint and the product's own
// User-Agent follow it.
void SetEndpointBase(const QByteArray& base);

QByteArray EndpointPath(Endpoint endpoint);
QByteArray EndpointURL(Endpoint endpoint);

// The product's own User-Agent: "Tarvik/2.46 (" + base + ")".
QByteArray ProductUserAgent();
