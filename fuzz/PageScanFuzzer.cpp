// Feeds arbitrary page texts to the link scanner and the page scan.
//
// Input: one settings byte, then the page text. The low bits of the settings byte choose the
// aggressive parser setting and the conversion settings.
//
// Checks: every scanner mode, rewriting every link it finds, leaves the same text as plain
// replacements at the reported positions would; each find is the one a fresh scanner started
// at the same place makes on the rewritten text (the scanner's remembered positions stay true);
// the pass ends; the page scan runs every pass without fault.
#include "profiles/TTKProfile.h"
#include "pages/FileTypeGroups.h"
#include "pages/PageScan.h"
#include "pages/UrlUtils.h"
#include "pages/TTKParser.h"

#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool condition, const char* what, const QByteArray& text) {
    if (condition)
        return;
    std::fprintf(stderr, "%s\ntext: %s\n", what, text.toPercentEncoding().constData());
    std::abort();
}

void ScanAndRewrite(const QByteArray& text, const QByteArray& opener, const QByteArray& closer,
                    const QByteArray& attr, int mode, unsigned seed) {
    // Replacements of several lengths, some holding the characters the scanner looks for.
    static const char* const replacements[] = {
        "", "x", "../long/path/name.htm", ">", "'", "\"", "/script", "<script>", "<a href=y>"};
    TTKParser parser(text, opener, closer, attr, mode);
    QByteArray reference = text;
    QByteArray link = parser.NextLink();
    // Each find moves forward, so a pass over n bytes ends within n + 1 finds.
    for (qsizetype step = 0; step <= text.size() + 1; ++step) {
        if (!link.isEmpty()) {
            Check(parser.ValueStart >= 1 && parser.ValueStart - 1 + link.size() <= reference.size(),
                  "value outside the text", text);
            Check(reference.mid(parser.ValueStart - 1, link.size()) == link, "value not at its position",
                  text);
            if (mode == TTKParser::TagMode)
                Check(parser.TagStart < parser.ValueStart && parser.ValueEnd < parser.TagEnd,
                      "value outside its tag", text);
            seed = seed * 1103515245u + 12345u;
            const QByteArray with = replacements[(seed >> 16) % std::size(replacements)];
            if (with != link)
                reference.replace(parser.ValueStart - 1, link.size(), with);
            parser.ReplaceLink(with);
            Check(parser.Text() == reference, "rewritten text differs", text);
        }
        if (!parser.HasMore())
            return;
        TTKParser fresh(parser.Text(), opener, closer, attr, mode);
        fresh.SearchPos = parser.EndPos + 1;
        const QByteArray expected =
            mode == TTKParser::TagMode ? fresh.GetAttribute() : fresh.GetQuotedString();
        link = parser.NextLink();
        Check(link == expected && parser.EndPos == fresh.EndPos && parser.SearchPos == fresh.SearchPos,
              "find differs from a fresh scan", text);
    }
    Check(false, "pass did not end", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const unsigned settings = data[0];
    const QByteArray text(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

    ScanAndRewrite(text, "A", ">", "HREF", TTKParser::TagMode, settings);
    ScanAndRewrite(text, "IMG", ">", "SRC", TTKParser::TagMode, settings + 1);
    ScanAndRewrite(text, "'", "'", QByteArray(), TTKParser::ScriptStrings, settings + 2);
    ScanAndRewrite(text, "\"", "\"", QByteArray(), TTKParser::AnyStrings, settings + 3);

    TTKProfile profile;
    profile.AggressiveParser = quint8(settings % 3);
    profile.ConvertFollowedLinks = quint8((settings >> 2) % 2);
    profile.ConvertUnfollowedLinks = quint8((settings >> 3) % 3);
    profile.PageLocation = quint8((settings >> 5) % 3);
    profile.ResourceLocation = 2;
    profile.Depth = -1;
    FileTypeGroups groups;
    groups.Append("HTML", ".htm;.html;");
    groups.Append("Images", ".gif;.jpg;");
    int queued = 0;
    PageScan scan(profile, groups, "http://host/a/", [&](const FoundLink& link) {
        Check(link.URL.left(7).toLower() == "http://", "queued link without an http address", text);
        Check(RemoveDotSegments(link.URL) == link.URL, "queued address with a dot segment", text);
        return ++queued % 2 == 1;
    });
    const PageScan::Result result = scan.Scan(text, ScannedPage{"http://host/a/p.htm", 0, 1});
    Check(result.LinkCount >= result.NewLinkCount, "more new links than links", text);
    Check(!text.isEmpty() || result.Text.isEmpty(), "text from nothing", text);
    return 0;
}
