#include "pages/LinkFilter.h"

#include "engine/TTKProfile.h"
#include "pages/FileTypeGroups.h"
#include "pages/TssURL.h"
#include "pages/UrlUtils.h"
#include "platform/CommaText.h"

namespace {

struct Rule {
    FilterMarker marker = FilterMarker::None;
    QList<QByteArray> words;
};

Rule ParseRule(const QByteArray& text) {
    Rule rule;
    rule.words = SplitFilterWords(text);
    rule.marker = SplitFilterMarker(rule.words);
    return rule;
}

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
        if (words.front().contains(candidate.text)) {
            words.front().remove(0, 4);
            return candidate.marker;
        }
    }
    return FilterMarker::None;
}

bool AcceptLink(const TTKProfile& profile, const QByteArray& url, const QByteArray& startDirectory,
                int testLevel, const QString& group) {
    const bool isPage = FileTypeGroups::IsPage(group);

    if (TssURL(url).Protocol.toLower() != "http://")
        return false;

    QByteArray extension;
    if (!profile.FileTypes.isEmpty()) {
        extension = UrlExtension(url);
        if (!extension.isEmpty() && !InList(profile.FileTypes, extension))
            return false;
    }

    if (isPage && profile.Depth >= 0 && testLevel > profile.Depth)
        return false;

    for (const QByteArray& text : profile.URLFiltersExclude) {
        const Rule rule = ParseRule(text);
        if (Concerns(rule, isPage) && !rule.words.isEmpty() && AllWordsOccur(rule, url))
            return false;
    }

    if (!profile.URLFiltersInclude.isEmpty()) {
        bool through = false;
        for (const QByteArray& text : profile.URLFiltersInclude) {
            const Rule rule = ParseRule(text);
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

    switch (isPage ? profile.PageLocation : profile.ResourceLocation) {
    case 0:
        return url.startsWith(startDirectory);
    case 1:
        return url.contains(SiteRoot(startDirectory));
    case 2:
        return true;
    default:
        return false;
    }
}
