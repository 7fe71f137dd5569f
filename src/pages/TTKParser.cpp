#include "pages/TTKParser.h"

#include "pages/UrlUtils.h"

#include <algorithm>

namespace {

// Skipped between "<" and the tag name.
inline bool SkippedBeforeName(char c) {
    return c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '\'' || c == '=';
}

// May follow an attribute name for the name to count.
inline bool EndsAttrName(char c) {
    return c == ' ' || c == '"' || c == '\'' || c == '=';
}

// Skipped between an attribute name and its value.
inline bool SkippedBeforeValue(char c) {
    return c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '\'' || c == '=' || c == '\\';
}

// Ends a value.
inline bool EndsValue(char c) {
    return c == ' ' || c == '"' || c == '\'' || c == '>';
}

} // namespace

TTKParser::TTKParser(const QByteArray& text, const QByteArray& opener, const QByteArray& closer,
                     const QByteArray& attrName, int mode)
    : Opener(opener), Closer(closer), AttrName(attrName), Mode(mode), text_(text) {}

void TTKParser::FindTag() {
    qsizetype from = std::max<qsizetype>(SearchPos, 1) - 1;
    const qsizetype size = text_.size();
    for (;;) {
        const qsizetype lt = text_.find('<', from);
        if (lt < 0) {
            TagStart = 0;
            return;
        }
        TagStart = lt + 1;
        qsizetype name = lt + 1;
        while (name < size && SkippedBeforeName(text_.at(name)))
            ++name;
        SearchPos = name + 1;
        if (!Opener.isEmpty() && text_.matchesAt(name, Opener, Qt::CaseInsensitive))
            return;
        from = name;
    }
}

TTKParser::ValueSpan TTKParser::FindValue(const QByteArray& name, qsizetype tagStart0, qsizetype tagEnd0,
                                          qsizetype* valueStart0) const {
    ValueSpan span;
    if (name.isEmpty() || tagStart0 < 0 || tagEnd0 < 0)
        return span;
    // The first occurrence of the name followed by a blank, a quote or "=". One that starts beyond
    // the tag's ">" would give nothing, so the search stops there.
    qsizetype at = tagStart0;
    for (;;) {
        at = text_.find(name, at, tagEnd0 - 1, Qt::CaseInsensitive);
        if (at < 0)
            return span;
        const qsizetype after = at + name.size();
        if (after < text_.size() && EndsAttrName(text_.at(after)))
            break;
        ++at;
    }
    qsizetype start = at + name.size();
    bool sawEquals = false;
    while (start < text_.size()) {
        const char c = text_.at(start);
        if (!SkippedBeforeValue(c))
            break;
        if (c == '=')
            sawEquals = true;
        ++start;
        if (c == '"' || start > tagEnd0)
            break;
    }
    if (valueStart0)
        *valueStart0 = start;
    if (!sawEquals || start > tagEnd0)
        return span;
    qsizetype end = start;
    while (end < text_.size() && !EndsValue(text_.at(end)))
        ++end;
    if (end > tagEnd0)
        return span;
    span.start = start;
    span.end = end;
    span.found = true;
    return span;
}

QByteArray TTKParser::GetAttribute() {
    CurrentValue.clear();
    FindTag();
    if (TagStart == 0) {
        TagEnd = EndPos = 0;
        return QByteArray();
    }
    const qsizetype gt = text_.find('>', TagStart - 1);
    TagEnd = EndPos = gt + 1;
    if (gt < 0)
        return QByteArray();
    qsizetype start0 = TagStart - 1;
    const ValueSpan span = FindValue(AttrName, TagStart - 1, gt, &start0);
    ValueStart = start0 + 1;
    if (!span.found)
        return QByteArray();
    ValueEnd = span.end; // 1-based position of the value's last byte
    CurrentValue = text_.mid(span.start, span.end - span.start);
    return CurrentValue;
}

QByteArray TTKParser::TagAttribute(const QByteArray& name) const {
    if (Mode != TagMode || TagStart == 0 || TagEnd == 0)
        return QByteArray();
    const ValueSpan span = FindValue(name, TagStart - 1, TagEnd - 1, nullptr);
    return span.found ? text_.mid(span.start, span.end - span.start) : QByteArray();
}

QByteArray TTKParser::GetQuotedString() {
    CurrentValue.clear();
    if (Opener.isEmpty() || Closer.isEmpty()) {
        SearchPos = EndPos = 0;
        return QByteArray();
    }
    const qsizetype open = text_.find(Opener, std::max<qsizetype>(SearchPos, 1) - 1);
    SearchPos = open + 1;
    if (open < 0) {
        EndPos = 0;
        return QByteArray();
    }
    const qsizetype valueStart = open + Opener.size();
    const qsizetype close = text_.find(Closer, valueStart);
    EndPos = close + 1;
    if (close < 0)
        return QByteArray();

    // A ">" between the delimiters means they are not the two ends of one string; no ">" after
    // them means the text is not markup. Either way the closing delimiter may open the next one.
    if (text_.find('>', open, close - 1) >= 0 || Last(lastGt_) < close) {
        EndPos -= 1;
        return QByteArray();
    }
    ValueStart = valueStart + 1;
    ValueEnd = close; // 1-based position of the byte before the closing delimiter
    if (Mode == ScriptStrings && !InsideScript(valueStart))
        return QByteArray();
    CurrentValue = text_.mid(valueStart, close - valueStart);
    return AcceptableString(CurrentValue) ? CurrentValue : QByteArray();
}

bool TTKParser::InsideScript(qsizetype valueStart0) {
    // The last "<script" that ends at or before the value, and the first "/script" after it.
    const qsizetype open = Last(scriptOpen_, valueStart0 - 6);
    if (open < 0)
        return false;
    const qsizetype closeBefore = Last(scriptClose_, valueStart0);
    if (closeBefore > open)
        return false;
    return Last(lastScriptClose_) > valueStart0;
}

bool TTKParser::AcceptableString(const QByteArray& value) {
    if (value.isEmpty() || value.contains(' ') || value.contains(';') || value.contains('<'))
        return false;
    if (value.contains(':') && !value.contains("://"))
        return false;
    if (ContainsText(value, "text/css") || ContainsText(value, "text/javascript"))
        return false;
    return value.contains('.') || value.contains('/');
}

QByteArray TTKParser::NextLink() {
    if (searched_ && EndPos != 0)
        SearchPos = EndPos + 1;
    searched_ = true;
    return Mode != TagMode ? GetQuotedString() : GetAttribute();
}

void TTKParser::ReplaceLink(const QByteArray& newText) {
    // Without a value there is nothing to replace; text inserted at a stale position would
    // damage the page.
    if (CurrentValue.isEmpty() || newText == CurrentValue || ValueStart < 1)
        return;
    const qsizetype pos = ValueStart - 1;
    const qsizetype oldLength = CurrentValue.size();
    const qsizetype delta = newText.size() - oldLength;
    text_.replace(pos, oldLength, newText);
    if (EndPos > pos)
        EndPos += delta;
    if (TagEnd > pos)
        TagEnd += delta;
    ValueEnd = ValueStart + newText.size() - 1;
    CurrentValue = newText;

    Shift(scriptOpen_, pos);
    Shift(scriptClose_, pos);
    Shift(lastGt_, pos, oldLength, newText.size());
    Shift(lastScriptClose_, pos, oldLength, newText.size());
}

QByteArray TTKParser::GetLinkText() const {
    if (Mode != TagMode || TagStart == 0)
        return QByteArray();
    const qsizetype gt = text_.find('>', TagStart - 1);
    if (gt < 0)
        return QByteArray();
    qsizetype lt = text_.find('<', gt + 1);
    if (lt < 0)
        lt = text_.size();
    return CleanText(text_.mid(gt + 1, lt - gt - 1));
}

qsizetype TTKParser::Last(LastBefore& t, qsizetype limit) {
    if (limit < 0)
        return -1;
    if (!t.started || limit < t.scannedTo) {
        t.last = text_.findLast(t.needle, limit, Qt::CaseInsensitive);
        t.scannedTo = limit;
        t.started = true;
        return t.last;
    }
    for (qsizetype at = t.scannedTo + 1;;) {
        const qsizetype found = text_.find(t.needle, at, limit, Qt::CaseInsensitive);
        if (found < 0)
            break;
        t.last = found;
        at = found + 1;
    }
    t.scannedTo = limit;
    return t.last;
}

qsizetype TTKParser::Last(LastInText& t) {
    if (!t.known) {
        t.last = text_.findLast(t.needle, text_.size(), Qt::CaseInsensitive);
        t.known = true;
    }
    return t.last;
}

void TTKParser::Shift(LastBefore& t, qsizetype pos) {
    // Occurrences that start far enough before a replacement are untouched by it.
    if (!t.started || t.scannedTo + t.needle.size() <= pos)
        return;
    t.scannedTo = pos - t.needle.size();
    if (t.last > t.scannedTo)
        t.started = false; // found again from the text on the next call
}

void TTKParser::Shift(LastInText& t, qsizetype pos, qsizetype oldLength, qsizetype newLength) {
    if (!t.known)
        return;
    const qsizetype n = t.needle.size();
    if (t.last >= pos + oldLength) {
        t.last += newLength - oldLength;
        return;
    }
    if (t.last >= 0 && t.last + n > pos) {
        t.known = false; // it overlapped the replaced text
        return;
    }
    // The last occurrence lies before the replacement: only the new text can hold a later one.
    const qsizetype windowStart = std::max<qsizetype>(pos - n + 1, 0);
    for (qsizetype at = windowStart;;) {
        const qsizetype found = text_.find(t.needle, at, pos + newLength - 1, Qt::CaseInsensitive);
        if (found < 0)
            break;
        t.last = found;
        at = found + 1;
    }
}
