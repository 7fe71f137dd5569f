#pragma once

#include "pages/ScanText.h"

#include <QByteArray>
#include <QByteArrayView>

// A scanner for links in a page text, without a document tree: it walks the text looking either
// for tags that carry an attribute (tag mode) or for quoted strings (string modes), by plain text
// search. The search rules decide exactly which links a page yields, so they are kept as they
// are, with their quirks: tag names match as prefixes ("A" finds <ABBR>), attribute names as
// substrings followed by a blank, a quote or "=" (a search for "SRC" finds LOWSRC=), and a value
// ends at its first blank even inside quotes.
//
// The text is bytes and is never decoded. Positions are 1-based; 0 means "none".
class TTKParser {
public:
    enum ScanMode : int {
        TagMode = 0,       // tags named Opener, values of AttrName
        ScriptStrings = 1, // strings between Opener and Closer inside script blocks only
        AnyStrings = 2,    // strings between Opener and Closer anywhere
    };

    TTKParser(const QByteArray& text, const QByteArray& opener, const QByteArray& closer,
              const QByteArray& attrName, int mode);

    // The text with the replacements made so far.
    QByteArray Text() const { return text_.toByteArray(); }
    qsizetype TextLength() const { return text_.size(); }

    QByteArray Opener;   // tag mode: the tag name sought; string modes: the opening delimiter
    QByteArray Closer;   // tag mode: ">"; string modes: the closing delimiter
    QByteArray AttrName; // tag mode: the attribute sought
    int Mode = TagMode;

    qsizetype SearchPos = 1;  // where the next search starts
    qsizetype EndPos = 1;     // end of the current find (">" or closing delimiter); 0 ends the pass
    qsizetype TagStart = 0;   // "<" of the current tag, 0 when none was found
    qsizetype TagEnd = 0;     // ">" of the current tag, 0 when it is not closed
    qsizetype ValueStart = 0; // first byte of the value found
    qsizetype ValueEnd = 0;   // last byte of the value found
    QByteArray CurrentValue;  // the value found last; what ReplaceLink replaces

    // Moves TagStart and SearchPos to the next tag whose name begins with Opener (ignoring case).
    void FindTag();
    // Tag mode: the next tag's value of AttrName, or empty.
    QByteArray GetAttribute();
    // String modes: the next acceptable quoted string, or empty.
    QByteArray GetQuotedString();
    // Continues after the previous find (the first call starts at SearchPos itself).
    QByteArray NextLink();
    // A pass goes on while this holds.
    bool HasMore() const { return EndPos != 0 && SearchPos != 0; }
    // Replaces CurrentValue in the text by `newText`; EndPos and TagEnd move with the text after it.
    void ReplaceLink(const QByteArray& newText);
    // Tag mode: the text between the current tag's ">" and the next "<", cleaned of line breaks.
    QByteArray GetLinkText() const;
    // Tag mode: the value of another attribute of the current tag, by the same rules as
    // GetAttribute; the scanner's state is left alone.
    QByteArray TagAttribute(const QByteArray& name) const;

private:
    // The last occurrence of a text that starts at or before a limit that grows from call to call.
    struct LastBefore {
        QByteArrayView needle; // a literal
        qsizetype scannedTo = -1; // starts up to here have been examined
        qsizetype last = -1;
        bool started = false;
    };
    // The last occurrence of a text anywhere in the text.
    struct LastInText {
        QByteArrayView needle; // a literal
        qsizetype last = -1;
        bool known = false;
    };

    struct ValueSpan {
        qsizetype start = 0; // 0-based first byte after the skipped characters
        qsizetype end = 0;   // 0-based, one past the last byte
        bool found = false;
    };
    ValueSpan FindValue(const QByteArray& name, qsizetype tagStart0, qsizetype tagEnd0,
                        qsizetype* valueStart0) const;
    bool InsideScript(qsizetype valueStart0);
    static bool AcceptableString(const QByteArray& value);

    qsizetype Last(LastBefore& t, qsizetype limit);
    qsizetype Last(LastInText& t);
    void Shift(LastBefore& t, qsizetype pos);
    void Shift(LastInText& t, qsizetype pos, qsizetype oldLength, qsizetype newLength);

    ScanText text_;
    bool searched_ = false;
    LastInText lastGt_{">"};
    LastBefore scriptOpen_{"<script"};
    LastBefore scriptClose_{"/script"};
    LastInText lastScriptClose_{"/script"};
};
