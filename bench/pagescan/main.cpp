// Scans large generated pages with every pass and every link converted, at a size and at four
// times that size, and prints the times. The scan rewrites a page in one sweep, so the time must
// grow in step with the page: target, the larger page takes at most 6 times as long (4 for
// strictly linear work, with room for cache effects and a loaded machine).
//
// Pages: a realistic one (5 MB with 100,000 links: anchors, images and strings in a script), and
// shapes that would make a naive scanner slow down with every link it meets (tags without the
// attribute sought, quoted strings without markup after them, strings outside any script block,
// many links all rewritten inside one script block).
#include "profiles/TTKProfile.h"
#include "pages/FileTypeGroups.h"
#include "pages/PageScan.h"

#include <QElapsedTimer>
#include <QSet>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

QByteArray RealisticPage(int links) {
    QByteArray text = "<html><head><title>Big page</title></head><body>\r\n<script>\r\n";
    for (int i = 0; i < links / 4; ++i)
        text += "menu[" + QByteArray::number(i) + "]='menu/m" + QByteArray::number(i) + ".htm';\r\n";
    text += "</script>\r\n";
    for (int i = 0; i < links * 3 / 8; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "<p>Some words of text for paragraph " + n + ", <a name=n" + n +
                "> <a href=\"http://host/a/d" + QByteArray::number(i % 500) + "/p" + n + ".htm\">Page " + n +
                "</a> <img src='i/" + n + ".gif' alt=\"x\">\r\n";
    }
    return text + "</body></html>\r\n";
}

QByteArray Repeated(const QByteArray& piece, int count, const QByteArray& end) {
    QByteArray text;
    text.reserve(piece.size() * count + end.size());
    for (int i = 0; i < count; ++i)
        text += piece;
    return text + end;
}

double ScanMs(const QByteArray& text, int aggressive, int* linkCount) {
    TTKProfile profile;
    profile.PageLocation = 1;
    profile.ResourceLocation = 2;
    profile.Depth = -1;
    profile.ConvertFollowedLinks = 1;
    profile.ConvertUnfollowedLinks = 1;
    profile.AggressiveParser = quint8(aggressive);
    FileTypeGroups groups;
    groups.Append("HTML", ".htm;.html;");
    groups.Append("Images", ".gif;.jpg;");
    QSet<QByteArray> queue;
    PageScan scan(profile, groups, "http://host/a/", [&](const FoundLink& link) {
        const QByteArray key = link.URL.toLower();
        if (queue.contains(key))
            return false;
        queue.insert(key);
        return true;
    });
    QElapsedTimer timer;
    timer.start();
    const PageScan::Result result = scan.Scan(text, ScannedPage{"http://host/a/index.htm", 0, 1});
    *linkCount = result.LinkCount;
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const int links = argc > 1 ? std::atoi(argv[1]) : 100000;
    struct Shape {
        const char* name;
        int aggressive;
        int scale; // cheap shapes get more pieces, so that their times are not lost in noise
        std::function<QByteArray(int)> page;
    } shapes[] = {
        {"realistic page, script strings", 1, 1, [](int n) { return RealisticPage(n); }},
        {"tags without the attribute", 0, 16,
         [](int n) { return Repeated("<a name=x> ", n, "<a href=y.htm>"); }},
        {"strings, no markup after them", 2, 16, [](int n) { return Repeated("'a.htm' ", n, ""); }},
        {"strings outside script blocks", 1, 16,
         [](int n) { return Repeated("x/script 'a.htm' ", n, "<script>'z.htm'</script>"); }},
        {"all strings rewritten in one script", 1, 1,
         [](int n) { return "<script>" + Repeated("'d/a.htm' ", n, "</script>"); }},
    };
    std::printf("%-38s %10s %8s %10s %10s %6s\n", "page", "size", "links", "quarter ms", "full ms", "ratio");
    bool met = true;
    for (const Shape& shape : shapes) {
        const QByteArray small = shape.page(links / 4 * shape.scale);
        const QByteArray large = shape.page(links * shape.scale);
        int smallLinks = 0;
        int largeLinks = 0;
        // The best of three runs: the machine is shared.
        double smallMs = 1e12;
        double largeMs = 1e12;
        for (int run = 0; run < 3; ++run) {
            smallMs = std::min(smallMs, ScanMs(small, shape.aggressive, &smallLinks));
            largeMs = std::min(largeMs, ScanMs(large, shape.aggressive, &largeLinks));
        }
        const double ratio = largeMs / std::max(smallMs, 0.001);
        met = met && ratio <= 6.0;
        std::printf("%-38s %10lld %8d %10.1f %10.1f %6.2f\n", shape.name,
                    static_cast<long long>(large.size()), largeLinks, smallMs, largeMs, ratio);
    }
    std::printf(met ? "target met: 4 times the page takes at most 6 times as long\n"
                    : "TARGET MISSED: some page took more than 6 times as long at 4 times the size\n");
    return met ? 0 : 1;
}
