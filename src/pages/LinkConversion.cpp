#include "pages/LinkConversion.h"

#include "profiles/TTKProfile.h"
#include "pages/TssURL.h"
#include "pages/UrlUtils.h"

bool ConvertFollowed(const TTKProfile& profile) {
    return profile.ConvertFollowedLinks == 1;
}

bool ConvertUnfollowed(const TTKProfile& profile, const QByteArray& url, const QByteArray& startDirectory) {
    if (profile.ConvertUnfollowedLinks == 2)
        return true;
    if (profile.ConvertUnfollowedLinks != 1)
        return false;
    // The site's other web scheme is the same site.
    const QByteArray root = SiteRoot(startDirectory);
    const QByteArray other = OtherWebScheme(root);
    return url.contains(root) || (!other.isEmpty() && url.contains(other));
}

QByteArray RelativeLocalLink(const QByteArray& target, const QByteArray& base) {
    return LocalLocation::OfURL(target).LinkFrom(LocalLocation::OfDirectory(base));
}

QByteArray ConvertedLink(const QByteArray& target, const QByteArray& base) {
    return ConvertedLink(target, LocalLocation::OfDirectory(base));
}

QByteArray ConvertedLink(const QByteArray& target, const LocalLocation& from) {
    // The "#" part follows the file's name, also when it stood in the query: a browser reads it
    // from the first "#" on.
    const QByteArray fetched = CutFragment(target);
    return LocalLocation::OfURL(fetched, TssURL(fetched)).LinkFrom(from) + target.mid(fetched.size());
}
