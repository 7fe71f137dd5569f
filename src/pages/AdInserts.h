#pragma once

#include <QByteArray>
#include <QString>

// The maker's banner: a block inserted into saved pages, and a two-row frameset that shows a
// page online below a banner.

// Inserts the banner block right after the ">" of the first BODY tag and the layer block right
// before the "<" of the first closing BODY tag; each is skipped on its own when its tag (or the
// BODY tag's ">") is missing. `banner` is the page banner address.
void InsertBanner(QByteArray& page, const QByteArray& banner);
// The same with the page banner endpoint.
void InsertBanner(QByteArray& page);

// The frameset text: the frame banner above `target`. The target is written as an attribute
// value: "&", double quotes, "<" and ">" are escaped, so the browser reads the address as given
// and nothing in it can end the attribute.
QByteArray AdFramesetText(const QByteArray& target, const QByteArray& frameBanner);

// Writes the frameset for `target` (with the frame banner endpoint) to `path`, replacing any
// earlier file. False (with the reason) when it cannot be written.
bool WriteAdFrameset(const QByteArray& target, const QString& path, QString* error = nullptr);
