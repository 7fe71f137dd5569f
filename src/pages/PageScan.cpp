#include "pages/PageScan.h"

#include "profiles/TTKProfile.h"
#include "pages/FileTypeGroups.h"
#include "pages/LinkConversion.h"
#include "pages/LinkFilter.h"
#include "pages/TTKParser.h"
#include "pages/UrlUtils.h"

#include <map>
#include <optional>

namespace {

const PageScan::PassSpec kPasses[PageScan::kPassCount] = {
    {"FRAME", ">", "SRC"},   {"A", ">", "HREF"},          {"IMG", ">", "SRC"},     {"INPUT", ">", "SRC"},
    {"META", ">", "URL"},    {"BODY", ">", "BACKGROUND"}, {"BGSOUND", ">", "SRC"}, {"AREA", ">", "HREF"},
    {"APPLET", ">", "CODE"}, {"LINK", ">", "HREF"},       {"'", "'", ""},          {"\"", "\"", ""},
};

constexpr int kFramePass = 1;

inline bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool IsTagNameChar(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
}

inline bool IsSchemeChar(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// A link that names a scheme other than http ("javascript:", "mailto:", "news:", "ftp:", a
// drive letter...; "https:" too unless secure sites are allowed). Joined to the page's directory
// such a link would pass for an http address and be fetched and rewritten as a page; it is not
// an http address, so it resolves to nothing.
bool HasOtherScheme(const QByteArray& link, bool allowSecure) {
    if (link.isEmpty() || !IsLetter(link[0]))
        return false;
    qsizetype i = 1;
    while (i < link.size() && IsSchemeChar(link[i]))
        ++i;
    if (i >= link.size() || link[i] != ':')
        return false;
    const QByteArray scheme = link.left(i).toLower();
    return scheme != "http" && !(allowSecure && scheme == "https");
}

} // namespace

// The spans of the text where the passes found values, each with its conversion when it has one.
// Spans never overlap: a value that overlaps one found before is not a link of its own.
class PageScan::Claims {
public:
    // Claims [start, start + length); false when it overlaps a span claimed before.
    bool Claim(qsizetype start, qsizetype length) {
        const qsizetype end = start + length;
        auto next = spans_.lower_bound(start);
        if (next != spans_.end() && next->first < end)
            return false;
        if (next != spans_.begin() && std::prev(next)->second.end > start)
            return false;
        last_ = spans_.emplace_hint(next, start, Span{end, QByteArray(), false});
        return true;
    }
    // The conversion of the span claimed last.
    void Replace(const QByteArray& with) {
        last_->second.with = with;
        last_->second.replaced = true;
    }
    // `text` with the conversions put in.
    QByteArray Apply(const QByteArray& text) const {
        QByteArray result;
        qsizetype copied = 0;
        for (const auto& [start, span] : spans_) {
            if (!span.replaced)
                continue;
            if (result.isEmpty())
                result.reserve(text.size() + text.size() / 8);
            result.append(text.constData() + copied, start - copied);
            result += span.with;
            copied = span.end;
        }
        if (copied == 0)
            return text;
        result.append(text.constData() + copied, text.size() - copied);
        return result;
    }

private:
    struct Span {
        qsizetype end = 0;
        QByteArray with;
        bool replaced = false;
    };
    std::map<qsizetype, Span> spans_;
    std::map<qsizetype, Span>::iterator last_;
};

const PageScan::PassSpec& PageScan::Pass(int pass) {
    return kPasses[qBound(1, pass, kPassCount) - 1];
}

PageScan::PageScan(const TTKProfile& profile, const FileTypeGroups& groups, const QByteArray& startDirectory,
                   QueueLink queueLink, Progress progress, HeldAddress heldAddress)
    : profile_(profile), groups_(groups), startDirectory_(startDirectory), filter_(profile, startDirectory),
      queueLink_(std::move(queueLink)), progress_(std::move(progress)), heldAddress_(std::move(heldAddress)) {
}

PageScan::Result PageScan::Scan(const QByteArray& text, const ScannedPage& page) const {
    Result result;
    result.Text = text;
    if (result.Text.isEmpty())
        return result;
    result.PageBase = TakeBase(result.Text, page.URL);
    result.Title = PageTitle(result.Text);

    // The saved page has no BASE tag and lies in its own directory: converted links start there.
    // One copy for all passes, shared by every link found.
    const QByteArray pageDirectory = UrlDirectory(page.URL);
    Claims claims;
    auto run = [&](int pass) {
        const PassCounts counts = CollectLinks(pass, result.Text, page, result.PageBase, pageDirectory, claims);
        result.Passes.append(counts);
        result.LinkCount += counts.LinkCount;
        result.NewLinkCount += counts.NewLinkCount;
    };
    const int aggressive = profile_.AggressiveParser;
    if (aggressive != 2) {
        for (int pass = 1; pass <= 10; ++pass)
            run(pass);
    }
    if (aggressive == 1 || aggressive == 2) {
        run(11);
        run(12);
    }
    result.Text = claims.Apply(result.Text);
    return result;
}

PassCounts PageScan::ExtractLinks(int pass, QByteArray& text, const ScannedPage& page, const QByteArray& pageBase,
                                  const QByteArray& knownDirectory) const {
    const QByteArray pageDirectory = knownDirectory.isEmpty() ? UrlDirectory(page.URL) : knownDirectory;
    Claims claims;
    const PassCounts counts = CollectLinks(pass, text, page, pageBase, pageDirectory, claims);
    text = claims.Apply(text);
    return counts;
}

PassCounts PageScan::CollectLinks(int pass, const QByteArray& text, const ScannedPage& page,
                                  const QByteArray& pageBase, const QByteArray& pageDirectory, Claims& claims) const {
    const PassSpec& spec = Pass(pass);
    const QByteArray attribute = spec.Attribute;
    const bool stringPass = attribute.isEmpty();
    const int mode =
        !stringPass ? TTKParser::TagMode
                    : (profile_.AggressiveParser == 1 ? TTKParser::ScriptStrings : TTKParser::AnyStrings);
    const bool bySource = attribute == "SRC" || attribute == "URL";

    const auto folderOf = [this](const QByteArray& base) -> const LocalLocation& {
        if (!folder_ || base != folderBase_) {
            folder_ = LocalLocation::OfDirectory(base);
            folderBase_ = base;
        }
        return *folder_;
    };
    // The link written `link` that leads to the file of the item the queue holds for `url`,
    // followed by the link's "#" part.
    const auto converted = [&](const QByteArray& link, const QByteArray& url, const QByteArray& base) {
        const QByteArray fetched = FetchedURL(url);
        QByteArray fragment = url.mid(CutFragment(url).size());
        // The "/" that made "sub#top" a directory address is no part of the fragment written.
        if (fragment.endsWith('/') && !link.endsWith('/'))
            fragment.chop(1);
        const QByteArray held = heldAddress_ ? heldAddress_(fetched) : QByteArray();
        return ConvertedLink((held.isEmpty() ? fetched : held) + fragment, folderOf(base));
    };

    TTKParser parser(text, spec.Opener, spec.Closer, attribute, mode);
    PassCounts counts;
    do {
        const QByteArray link = parser.NextLink();
        if (!link.isEmpty() && !link.startsWith('#') && claims.Claim(parser.ValueStart - 1, link.size())) {
            FoundLink found;
            found.Pass = pass;
            found.Link = link;
            if (!stringPass)
                found.Title = parser.GetLinkText();
            found.BaseURL = pageBase.isEmpty() ? pageDirectory : pageBase;
            found.Referrer = page.URL;
            QByteArray conversionBase = pageDirectory;
            if (attribute == "CODE") {
                // An applet's classes lie below its code base, which the saved page keeps.
                QByteArray codeBase = parser.TagAttribute("CODEBASE");
                if (!codeBase.isEmpty()) {
                    if (!codeBase.endsWith('/'))
                        codeBase += '/';
                    found.BaseURL = ResolveLink(codeBase, found.BaseURL);
                    conversionBase = found.BaseURL;
                }
            }
            found.IsFrame = pass == kFramePass;
            found.Level = page.Level + 1;
            found.Mark = page.Mark;
            const QByteArray url =
                HasOtherScheme(link, allowSecure_) ? QByteArray() : ResolveHttpLink(link, found.BaseURL, allowSecure_);
            found.FileType = groups_.OfURL(url);
            const bool isPage = FileTypeGroups::IsPage(found.FileType);
            if (!isPage && found.Mark == 2)
                found.Mark = 0;
            // Frames, refresh targets and other pages pulled in by a source belong to the page's
            // own level.
            found.TestLevel = isPage && bySource ? page.Level : page.Level + 1;

            if (filter_.Accept(url, found.TestLevel, found.FileType)) {
                if (ConvertFollowed(profile_))
                    claims.Replace(converted(link, url, conversionBase));
                found.URL = FetchedURL(url);
                if (queueLink_ && queueLink_(found))
                    ++counts.NewLinkCount;
                ++counts.LinkCount;
            } else if (!url.isEmpty() && !ContainsText(url, "mailto:") &&
                       ConvertUnfollowed(profile_, url, startDirectory_)) {
                // A link without an http address has no local file to lead to: it stays as written.
                claims.Replace(converted(link, url, conversionBase));
            }
        }
        if (progress_)
            progress_(pass, counts, false);
    } while (parser.HasMore());
    if (progress_)
        progress_(pass, counts, true);
    return counts;
}

QByteArray PageScan::TakeBase(QByteArray& text, const QByteArray& pageURL) {
    // The saved page lies in its own folder and its links are converted to lead from there: a
    // BASE tag left in it would send each of them back to the site. Every BASE tag with an HREF
    // goes, the first one declares the base (as in a browser); tags that only begin with BASE
    // (BASEFONT) are no BASE tags and stay.
    static const QByteArray kName = "BASE";
    TTKParser parser(text, kName, ">", "HREF", TTKParser::TagMode);
    QByteArray declared;
    QList<std::pair<qsizetype, qsizetype>> removed; // 0-based start and length of each tag
    do {
        const QByteArray value = parser.NextLink();
        if (parser.TagStart == 0 || parser.TagEnd == 0)
            break;
        const qsizetype afterName = parser.SearchPos - 1 + kName.size();
        const bool wholeName = afterName >= text.size() || !IsTagNameChar(text[afterName]);
        if (!wholeName || value.isEmpty())
            continue;
        if (declared.isEmpty())
            declared = value;
        removed.append({parser.TagStart - 1, parser.TagEnd - parser.TagStart + 1});
    } while (parser.HasMore());
    for (qsizetype i = removed.size() - 1; i >= 0; --i)
        text.remove(removed[i].first, removed[i].second);
    if (declared.isEmpty())
        return QByteArray();
    // A base that names a document stands for its directory, as in a browser; links are joined
    // to it as they are.
    return UrlDirectory(ResolveLink(declared, UrlDirectory(pageURL)));
}

QByteArray PageScan::PageTitle(const QByteArray& text) {
    static const QByteArray open = "<TITLE>";
    const qsizetype start = IndexOfNoCase(text, open);
    if (start < 0)
        return QByteArray();
    const qsizetype end = IndexOfNoCase(text, "</TITLE>");
    if (end < start + open.size())
        return QByteArray();
    return CleanText(text.mid(start + open.size(), end - start - open.size()));
}

QString PageScan::ParsingStatusText(const PassCounts& counts) {
    return QStringLiteral("Parsing... Links: %1  New Links: %2")
        .arg(counts.LinkCount)
        .arg(counts.NewLinkCount);
}
