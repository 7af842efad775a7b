// Translating controls by their names and parent chains.
#include "translationengine.h"

#include "../platform/vcl/comctrls.h"
#include "../platform/vcl/controls.h"
#include "../platform/vcl/dialogctrls.h"
#include "../platform/vcl/menus.h"

#include <vector>

namespace {

bool endsWith(const std::string &s, const char *tail)
{
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Edits and combo boxes (extended ones too) hold the user's text, never a
// translated one.
bool holdsUserText(const TControl *c)
{
    const std::string name = c->ClassName().str();
    return endsWith(name, "Edit") || name.find("ComboBox") != std::string::npos || endsWith(name, "Memo");
}

// A control of class T or derived from it; controls of other libraries
// (the skinned button, the HTML label) are known by their class name.
template <typename T>
bool isA(const TControl *c, const char *className)
{
    return dynamic_cast<const T *>(c) || c->ClassName() == className;
}

} // namespace

WideString TTranslationEngine::GetSectionPath(TControl *Control)
{
    if (!Control)
        return WideString();
    std::vector<const TControl *> chain;
    for (const TControl *p = Control->GetParent(); p; p = p->GetParent())
        chain.push_back(p);
    WideString path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.IsEmpty())
            path += u"::";
        path += (*it)->GetName();
    }
    return path;
}

void TTranslationEngine::TranslateComponent(TComponent *Root, TControl *Control)
{
    if (!Root)
        return;
    if (!Control)
        Control = dynamic_cast<TControl *>(Root);
    if (!Control)
        return;
    const WideString section = GetSectionPath(Control);
    const WideString name = Control->GetName();

    // The main window's caption stays empty: a second start finds the
    // running instance by its class and an empty window name. It is neither
    // looked up nor recorded as missing.
    if (Control->ClassName() != "TCalyraManagerMainForm") {
        const WideString text = Translate(section, name);
        if (!(text == name)) {
            Control->SetCaption(text);
            Control->Invalidate();
        }
    }
    if (Control->GetShowHint()) {
        const WideString key = name + u"->Hint";
        const WideString hint = Translate(section, key);
        if (!(hint == key))
            Control->SetHint(hint);
    }

    auto *win = dynamic_cast<TWinControl *>(Control);
    if (!win)
        return;
    for (int i = 0; i < win->ControlCount(); ++i) {
        TControl *child = win->GetControl(i);
        if (!child)
            continue;
        const WideString s = GetSectionPath(child);
        const WideString n = child->GetName();
        const std::string cls = child->ClassName().str();
        auto caption = [&](bool html) {
            const WideString t = Translate(s, n);
            if (!(t == n))
                child->SetCaption(html ? HtmlEncodeNonAscii(t).ToWide() : t);
        };
        auto hint = [&]() {
            if (!child->GetShowHint())
                return;
            const WideString key = n + u"->Hint";
            const WideString t = Translate(s, key);
            if (!(t == key))
                child->SetHint(t);
        };
        if (cls == "TCalyraManagerButton") {
            caption(false);
            hint();
        } else if (cls == "TDIHtmlLabel") {
            // The HTML label takes its caption as 8-bit HTML: ASCII with
            // numeric character references, so widening it changes nothing
            // and its caption setter reads it as HTML.
            caption(true);
        } else if (isA<TTntLabel>(child, "TTntLabel")) {
            caption(false);
        } else if (auto *list = dynamic_cast<TCustomListView *>(child);
                   list && isA<TTntListView>(child, "TTntListView")) {
            // Columns compare with their current caption, so without a pack
            // they take their keys.
            const WideString section = s.IsEmpty() ? n : s + u"::" + n;
            TListColumns *columns = list->GetColumns();
            for (int k = 0; columns && k < columns->Count(); ++k) {
                TListColumn *column = columns->GetItem(k);
                const WideString t = Translate(section, WideString("Column[" + std::to_string(k) + "]"));
                if (column && !(t == column->GetCaption()))
                    column->SetCaption(t);
            }
        } else if (dynamic_cast<TWinControl *>(child)) {
            if (!holdsUserText(child))
                TranslateComponent(Root, child);
        } else if (isA<TLabel>(child, "TLabel")) {
            caption(false);
            hint();
        }
    }
}

void TTranslationEngine::TranslateMenuItem(const WideString &Section, TMenuItem *Item)
{
    if (!Item || Section.IsEmpty() || Item->IsLine())
        return;
    Item->SetCaption(Translate(Section, Item->GetName()));
    for (int i = 0; i < Item->Count(); ++i)
        TranslateMenuItem(Section, Item->GetItem(i));
}
