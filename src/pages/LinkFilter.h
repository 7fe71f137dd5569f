#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class TTKProfile;

// Which links a task follows, by its profile: the file types, the depth, the URL filter rules
// and where pages and resources may lie.

enum class FilterMarker { None, AllLinks, PageLinks, ResourceLinks };

// The words of a filter rule: blanks (codes 1 to 32) around words are skipped; a word in double
// quotes may hold commas and blanks (a doubled quote stands for one); any other word ends at a
// comma or a blank; one comma between words separates them ("a,,b" gives an empty middle word).
// The rule ends at a NUL byte.
QList<QByteArray> SplitFilterWords(const QByteArray& rule);

// Takes the marker off the first word: "[AL]" (tested first), "[PL]" or "[RL]" anywhere in it
// makes it the marker, and the word loses its first four characters.
FilterMarker SplitFilterMarker(QList<QByteArray>& words);

// The links a profile follows, with its filter rules read once for the many links of a run
// (the profile must outlive it and not change meanwhile).
class LinkFilter {
public:
    // `startDirectory` is the directory of the task's first address.
    LinkFilter(const TTKProfile& profile, const QByteArray& startDirectory);
    // True when the candidate link is followed. `url` is the resolved address (empty when the
    // link did not resolve to an http address), `testLevel` the level the depth test uses and
    // `group` the link's file type group.
    bool Accept(const QByteArray& url, int testLevel, const QString& group) const;
    // Whether "https://" links are followed (off by default). The two schemes of one host are one
    // site: either lies within the start directory and the site of the other.
    void SetAllowSecure(bool allowed) { allowSecure_ = allowed; }

    struct Rule {
        FilterMarker marker = FilterMarker::None;
        QList<QByteArray> words;
    };

private:
    const TTKProfile& profile_;
    QByteArray startDirectory_;
    QByteArray siteRoot_;
    QByteArray otherStartDirectory_; // the start directory in the other web scheme
    QByteArray otherSiteRoot_;
    bool allowSecure_ = false;
    QList<Rule> exclude_;
    QList<Rule> include_;
};

// LinkFilter(profile, startDirectory).Accept(url, testLevel, group), for a single link.
bool AcceptLink(const TTKProfile& profile, const QByteArray& url, const QByteArray& startDirectory,
                int testLevel, const QString& group);
