/*
 * Decides which links a task follows from its profile. The constructor parses the include and
 * exclude rules and derives the site root and the other-scheme forms once; Accept then runs the
 * tests in a fixed order: scheme, file type, depth, exclude rules, include rules, mailto,
 * location. Any test may reject. When a file type list is set, a .js or .css address that passed
 * the earlier tests skips the location test.
 */
#include "pages/LinkFilter.h"

#include "profiles/TTKProfile.h"
#include "pages/FileTypeGroups.h"
#include "pages/TssURL.h"
#include "pages/UrlUtils.h"
#include "platform/CommaText.h"

namespace {

using Rule = LinkFilter::Rule;

Rule ParseRule(const QByteArray& text) {
    Rule rule;
    // The marker is read after splitting, so only the first word can carry it.
    rule.words = SplitFilterWords(text);
    rule.marker = SplitFilterMarker(rule.words);
    return rule;
}

// No marker or [AL] covers every link, [PL] only pages, [RL] only resources.
bool Concerns(const Rule& rule, bool isPage) {
    switch (rule.marker) {
    case FilterMarker::None:
    case FilterMarker::AllLinks:
        return true;
    case FilterMarker::PageLinks:
        return isPage;
    case FilterMarker::ResourceLinks:
        return !isPage;
    }
    return true;
}

// Every word occurs in the address, with exact case; an empty word never occurs.
bool AllWordsOccur(const Rule& rule, const QByteArray& url) {
    // A rule without words passes this test, since the loop never runs.
    for (const QByteArray& word : rule.words) {
        if (word.isEmpty() || !url.contains(word))
            return false;
    }
    return true;
}

bool InList(const QList<QByteArray>& list, const QByteArray& extension) {
    for (const QByteArray& item : list) {
        if (item.compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QList<QByteArray> SplitFilterWords(const QByteArray& rule) {
    // Text after the first NUL is ignored: "a,b" NUL "c" splits only "a,b".
    const qsizetype nul = rule.indexOf('\0');
    return SplitCommaText(nul >= 0 ? rule.left(nul) : rule);
}

FilterMarker SplitFilterMarker(QList<QByteArray>& words) {
    if (words.isEmpty())
        return FilterMarker::None;
    static const struct {
        const char* text;
        FilterMarker marker;
    } markers[] = {
        {"[AL]", FilterMarker::AllLinks},
        {"[PL]", FilterMarker::PageLinks},
        {"[RL]", FilterMarker::ResourceLinks},
    };
    for (const auto& candidate : markers) {
        // Example: "[PL]foo" gives PageLinks and leaves the word "foo".
        if (words.front().contains(candidate.text)) {
            words.front().remove(0, 4);
            return candidate.marker;
        }
    }
    return FilterMarker::None;
}

namespace {

QList<Rule> ParseRules(const QList<QByteArray>& texts) {
    QList<Rule> rules;
    rules.reserve(texts.size());
    for (const QByteArray& text : texts)
        rules << ParseRule(text);
    return rules;
}

} // namespace

LinkFilter::LinkFilter(const TTKProfile& profile, const QByteArray& startDirectory)
    : profile_(profile), startDirectory_(startDirectory), siteRoot_(SiteRoot(startDirectory)),
      otherStartDirectory_(OtherWebScheme(startDirectory)), otherSiteRoot_(OtherWebScheme(siteRoot_)),
      exclude_(ParseRules(profile.URLFiltersExclude)), include_(ParseRules(profile.URLFiltersInclude)) {}

bool LinkFilter::Accept(const QByteArray& url, int testLevel, const QString& group) const {
    const TTKProfile& profile = profile_;
    const bool isPage = FileTypeGroups::IsPage(group);

    const QByteArray scheme = TssURL(url).Protocol.toLower();
    if (scheme != "http://" && !(allowSecure_ && scheme == "https://"))
        return false;

    QByteArray extension;
    if (!profile.FileTypes.isEmpty()) {
        // An address without an extension passes; one whose extension is not in the list (compared
        // without case) is rejected.
        extension = UrlExtension(url);
        if (!extension.isEmpty() && !InList(profile.FileTypes, extension))
            return false;
    }

    // Depth limits pages only, and a negative depth means no limit: depth 2 rejects a page at
    // level 3.
    if (isPage && profile.Depth >= 0 && testLevel > profile.Depth)
        return false;

    for (const Rule& rule : exclude_) {
        // Rules without words are skipped here so they cannot exclude every link.
        if (Concerns(rule, isPage) && !rule.words.isEmpty() && AllWordsOccur(rule, url))
            return false;
    }

    if (!include_.isEmpty()) {
        bool through = false;
        for (const Rule& rule : include_) {
            // A rule that does not concern this kind of link lets it through; so does one whose
            // words all occur. If none does, the link is rejected.
            if (!Concerns(rule, isPage) || AllWordsOccur(rule, url)) {
                through = true;
                break;
            }
        }
        if (!through)
            return false;
    }

    if (ContainsText(url, "mailto:"))
        return false;

    if (!profile.FileTypes.isEmpty() && (extension == ".js" || extension == ".css"))
        return true;

    // 0 keeps the link inside the start directory (prefix), 1 anywhere on the site (root as
    // substring), 2 anywhere; any other value rejects.
    switch (isPage ? profile.PageLocation : profile.ResourceLocation) {
    case 0:
        return url.startsWith(startDirectory_) ||
               (allowSecure_ && !otherStartDirectory_.isEmpty() && url.startsWith(otherStartDirectory_));
    case 1:
        return url.contains(siteRoot_) || (allowSecure_ && !otherSiteRoot_.isEmpty() && url.contains(otherSiteRoot_));
    case 2:
        return true;
    default:
        return false;
    }
}

bool AcceptLink(const TTKProfile& profile, const QByteArray& url, const QByteArray& startDirectory,
                int testLevel, const QString& group) {
    // Builds a filter per call, so the rules are parsed again for each link.
    return LinkFilter(profile, startDirectory).Accept(url, testLevel, group);
}
