#pragma once

#include <QByteArray>
#include <QByteArrayView>

class TssURL;

// String operations on web addresses shared by the crawler, the local file naming and the
// windows. Nothing here touches the network or the disk. Positions in the comments are
// 1-based; "ignoring case" means ASCII letters only.

// One part of an address (see TssURL).
QByteArray UrlProtocol(const QByteArray& url);
QByteArray UrlHost(const QByteArray& url);
QByteArray UrlPath(const QByteArray& url);
QByteArray UrlFileNameAndQuery(const QByteArray& url);
QByteArray UrlQuery(const QByteArray& url);
QByteArray UrlFragment(const QByteArray& url);

// The directory of an address, always ending in "/": the address without its "#" part, up to
// the last "/" before its first "?" at position 8 or later, or all of it + "/" when there is none.
QByteArray UrlDirectory(const QByteArray& url);

// The directory n levels above the last directory of `url` (the prefixes ending in a "/" at
// position 9 or later); n = 0 or n too large gives the site root. No such prefix: `url` itself.
QByteArray AncestorDirectory(const QByteArray& url, int levels);
QByteArray SiteRoot(const QByteArray& url);

// Makes `link` absolute against the directory address `base`. Climbing above the site root
// stops at the root; "/./" collapses, line breaks go and "&amp;" becomes "&". The result holds
// no dot segment (RemoveDotSegments), so one document has one address however it is linked.
QByteArray ResolveLink(const QByteArray& link, const QByteArray& base);

// The address with the "." and ".." segments of its path taken out as a browser does
// (RFC 3986, 5.2.4): "a/./b" is "a/b", "a/x/../b" is "a/b", a ".." above the root stays at the
// root, a last "." or ".." leaves a directory ("a/b/.." is "a/"). "%2e" counts as a dot. The
// query and the fragment are left alone; a text without "://" is returned as it is.
QByteArray RemoveDotSegments(const QByteArray& url);

// Validates and normalises an http address in place: backslashes become "/", a missing scheme
// is added, a last segment without extension or query (read without the "#" part) gets a
// trailing "/" before the "#" part. False for addresses without host and for every scheme
// other than http (and https, when `allowSecure`).
bool NormalizeHttpURL(QByteArray& url, bool allowSecure = false);

// ResolveLink then NormalizeHttpURL; empty when the result is not an http address (or an https
// one, when `allowSecure`).
QByteArray ResolveHttpLink(const QByteArray& link, const QByteArray& base, bool allowSecure = false);

// Whether the address begins with "https://", ignoring case.
bool IsSecureURL(QByteArrayView url);
// An http or https address without its scheme ("host/path"): the two schemes of one host name
// one document. Any other text is returned whole.
QByteArrayView WithoutWebScheme(QByteArrayView url);
// The same address in the other web scheme ("http://h/x" <-> "https://h/x"); empty for any other.
QByteArray OtherWebScheme(const QByteArray& url);

// ".html" for an address with a query, else the lower-case extension with its dot (empty for
// a directory address).
QByteArray UrlExtension(const QByteArray& url);
// The same for an address whose parts the caller has split already.
QByteArray UrlExtension(const QByteArray& url, const TssURL& parts);

// The address without its "#" part.
QByteArray CutFragment(const QByteArray& url);
// The address an http address made by ResolveHttpLink fetches: without its "#" part, and
// normalised again when the cut leaves a last segment without extension, which names a
// directory as it would have without the "#" ("sub#top" fetches "sub/").
QByteArray FetchedURL(const QByteArray& url);

// The text without line feeds and carriage returns, trimmed of characters with codes 0 to 32.
// The byte 0xB6 stays: it is part of UTF-8 characters ("ö", "ж"), and the queue file, whose
// separator it is, keeps it escaped.
QByteArray CleanText(const QByteArray& text);

// True when `sought` occurs in `text`, ignoring case.
bool ContainsText(QByteArrayView text, QByteArrayView sought);

// Case-insensitive (ASCII) helpers used by the page functions.
// They take views: a literal or a part of a text is looked at where it is, never copied.
bool StartsWithNoCase(QByteArrayView text, QByteArrayView prefix);
qsizetype IndexOfNoCase(QByteArrayView text, QByteArrayView sought, qsizetype from = 0);
QByteArray ReplaceAllNoCase(QByteArray text, QByteArrayView sought, QByteArrayView with);
