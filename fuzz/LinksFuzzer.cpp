// Feeds arbitrary address pairs to the address splitter and the link conversion and checks that
// the local names stay confined and that a converted link leads to the saved file.
//
// Input: target address, a NUL byte, base directory address (the whole input is the target when
// there is no NUL). Run it on a copy of the seeds, since libFuzzer adds what it finds to the folder:
//   cp -r src/pages/fuzz/seeds /tmp/corpus && build-fuzz/src/pages/pages_fuzz_links /tmp/corpus
#include "pages/LinkConversion.h"
#include "pages/LocalLocation.h"
#include "pages/LocalNames.h"
#include "pages/TssURL.h"
#include "pages/UrlUtils.h"

#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool condition, const char* what, const QByteArray& target, const QByteArray& base) {
    if (condition)
        return;
    std::fprintf(stderr, "%s\ntarget: %s\nbase: %s\n", what, target.toPercentEncoding().constData(),
                 base.toPercentEncoding().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray target = split >= 0 ? input.left(split) : input;
    const QByteArray base = split >= 0 ? input.mid(split + 1) : QByteArray("http://host/a/");

    // A resolved address holds no dot segment: taking them out again changes nothing.
    const QByteArray absolute = ResolveLink(target, base);
    Check(RemoveDotSegments(absolute) == absolute, "dot segment left in a resolved address", target, base);

    const TssURL parts(target);
    Check(parts.Path.isEmpty() || parts.Path.endsWith('/'), "path without its trailing slash", target, base);

    const QByteArray link = ConvertedLink(target, base);
    const QByteArray relative = RelativeLocalLink(target, base);
    for (char c : relative)
        Check(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F,
              "link text outside printable ASCII", target, base);
    Check(link.startsWith(relative), "converted link does not start with the relative link", target, base);

    const QString folder = QStringLiteral("/saved/copy/");
    const QString file = LocalFileName(folder, base, target);
    Check(file.startsWith(folder), "file outside its folder", target, base);
    const QStringList components = file.mid(folder.size()).split(QLatin1Char('/'));
    for (const QString& component : components) {
        Check(!component.isEmpty() && component != QLatin1String(".") && component != QLatin1String(".."),
              "empty or dot component", target, base);
        Check(component.toUtf8().size() <= LocalLocation::kMaxComponentBytes, "component too long", target,
              base);
    }
    Check(file.toUtf8().size() - folder.size() <= LocalLocation::kMaxRelativePathBytes, "path too long",
          target, base);

    // A page in the base's folder: the browser's reading of the link must give the saved file.
    const QString baseFolder = LocalLocation::OfDirectory(base).RelativePath();
    const QString pageFolder = baseFolder.isEmpty() ? folder : folder + baseFolder + QLatin1Char('/');
    const QUrl page = QUrl::fromLocalFile(pageFolder + QStringLiteral("page.htm"));
    const QUrl resolved = page.resolved(QUrl(QString::fromLatin1(relative)));
    Check(resolved.toLocalFile() == file, "link and saved file differ", target, base);

    // A page the crawler queues lies in the folder its links are computed from.
    QByteArray queued = target;
    if (NormalizeHttpURL(queued)) {
        const QByteArray directory = UrlDirectory(queued);
        const QString saved = LocalFileName(folder, directory, queued);
        const QString directoryFolder = LocalLocation::OfDirectory(directory).RelativePath();
        Check(saved.left(saved.lastIndexOf(QLatin1Char('/')) + 1) ==
                  folder + directoryFolder + QLatin1Char('/'),
              "page saved outside the folder of its directory", queued, directory);
    }
    return 0;
}
