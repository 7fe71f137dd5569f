#pragma once

#include "pages/LocalLocation.h"

#include <QByteArray>

class TTKProfile;

// Rewriting the links of a saved page so that the copy can be browsed from the disk: a link
// becomes the relative path from the page's base directory to the local file of its target.

// True when the profile converts followed links.
bool ConvertFollowed(const TTKProfile& profile);
// True when the profile converts an unfollowed link to `url`: all of them, or only those whose
// address holds the site root of the start directory (exact case).
bool ConvertUnfollowed(const TTKProfile& profile, const QByteArray& url, const QByteArray& startDirectory);

// The relative link from the directory `base` to the local file of `target` (LocalLocation):
// "/"-separated, percent-encoded where a browser would otherwise read a different name.
QByteArray RelativeLocalLink(const QByteArray& target, const QByteArray& base);

// RelativeLocalLink of the target without its "#" part, followed by that part.
QByteArray ConvertedLink(const QByteArray& target, const QByteArray& base);
// The same from the local folder of `base` (LocalLocation::OfDirectory), for the many links of
// one page that share it.
QByteArray ConvertedLink(const QByteArray& target, const LocalLocation& from);
