// The HTML label: a word-wrapped rich-text label whose height follows its
// text, with dynamic tags (values the program fills in and replaces later)
// and links that it reports but never opens itself.
//
// Caption. SetCaption takes 8-bit HTML: ASCII, with every other character
// as a numeric character reference ("&#233;"), as the translation pass
// sends it (the WideString setter narrows its text as UTF-8, so widened
// 8-bit HTML arrives unchanged). The tags are those of Qt's rich text
// (<b>, <i>, <u>, <font color=...>, <br>, <p>, <a href=...>, ...).
//
// Dynamic tags. A part of the text whose value the program supplies:
//
//     <dynamic id="DYN_COUNT_ROUTES">?</dynamic>
//
//   - The element name is matched without regard to case (<DYNAMIC ID=...>
//     works too); the id is taken exactly (case-sensitive), in double
//     quotes, single quotes or unquoted up to a blank or ">".
//   - The content up to the first "</dynamic>" is the tag's initial value;
//     "<dynamic id="X"/>" has an empty one. An opening tag without id, or
//     without its closing tag, is not a dynamic tag and stays in the text
//     as written.
//   - Values are HTML too (UTF-8 8-bit text) and are inserted as they are.
//   - Each caption set raises OnDynamicTagInit once per tag, in text order,
//     with Value preset to the tag's content; what the handler leaves in
//     Value is shown. UpdateDynamicTag later replaces the value of every
//     tag with that id; an unknown id changes nothing.
//
// Links. A click on <a href="target">text</a> raises OnLinkClick with the
// target as written and the link's text (the text of the first link with
// that target, markup removed). Nothing is opened.
//
// Stale use is harmless: all calls work on the label's own copy of the
// text; the label is used on the GUI thread only.
#pragma once

#include "controls.h"

#include <functional>
#include <memory>
#include <vector>

// Value of a dynamic tag, in and out: 8-bit HTML (UTF-8).
using TDynamicTagInitEvent = std::function<void(TObject *Sender, const WideString &ID, AnsiString &Value)>;
using THtmlLinkClickEvent = std::function<void(TObject *Sender, const WideString &Target, const WideString &Text)>;

class TDICustomHtmlLabel : public TWinControl {
public:
    explicit TDICustomHtmlLabel(TComponent *Owner);
    ~TDICustomHtmlLabel() override;
    AnsiString ClassName() const override { return "TDICustomHtmlLabel"; }

    // The caption as 8-bit HTML (see above); parses it and asks for every
    // dynamic tag's value.
    void SetHtml(const AnsiString &Html);
    // The same for a widened caption: its text is narrowed as UTF-8.
    void SetCaption(const WideString &c) override;
    const AnsiString &GetHtml() const { return m_html; }

    // Replaces the value of every dynamic tag ID; lays the text out again
    // only when what is shown changes.
    void UpdateDynamicTag(const WideString &ID, const AnsiString &Value);
    // The value a dynamic tag shows now; empty when there is no tag ID.
    AnsiString GetDynamicTag(const WideString &ID) const;
    // The identifiers of the dynamic tags, in text order.
    std::vector<WideString> GetDynamicTagIds() const;

    // The HTML shown: the caption with every dynamic tag replaced by its
    // value.
    AnsiString GetShownHtml() const;
    // The text shown, without markup and with references decoded.
    WideString GetShownText() const;
    // How often the text was laid out (tests of needless relayouts).
    int GetLayoutCount() const { return m_layouts; }

    // The height follows the text at the current width (on by default).
    bool AutoHeight = true;
    // Word wrap at the width (on by default).
    void SetWordWrap(bool Value);

    TDynamicTagInitEvent OnDynamicTagInit;
    THtmlLinkClickEvent OnLinkClick;

    // Reports a click on the link Target as a person's click does.
    void ClickLink(const WideString &Target);

    void Invalidate() override;

protected:
    void BoundsChanged(bool moved, bool resized) override;
    // With ParentColor (the default) the parent's colour is the ground.
    void Dispatch(TMessage &Message) override;

private:
    struct Segment {
        std::string text;  // literal HTML, or the tag's value
        bool dynamic = false;
        WideString id;
    };
    void Parse(const std::string &Html);
    void Show();
    void FitHeight();
    void SyncLook();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    AnsiString m_html;
    std::vector<Segment> m_segments;
    std::string m_shown;
    int m_layouts = 0;
    bool m_fitting = false;
};

// The label of the forms, under its own class name (the translation pass
// knows it by that name).
class TDIHtmlLabel : public TDICustomHtmlLabel {
public:
    explicit TDIHtmlLabel(TComponent *Owner) : TDICustomHtmlLabel(Owner) {}
    AnsiString ClassName() const override { return "TDIHtmlLabel"; }
};
