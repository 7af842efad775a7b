// The HTML label over a QLabel that fills the control's window; the
// control's own window paints the background colour behind it.
#include "htmllabel.h"

#include "controls_qt.h"
#include "platform/win/gdi_qt.h"

#include <QLabel>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <cctype>

namespace {

// Casting to unsigned char first keeps bytes above 0x7F, such as UTF-8 lead bytes, out of the
// negative range that std::tolower does not accept.
char lower(char c)
{
    return char(std::tolower(static_cast<unsigned char>(c)));
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// True when s holds word at pos, without regard to case.
bool matchAt(const std::string &s, size_t pos, std::string_view word)
{
    // The bounds check comes first, so a word running past the end never matches. Only s is
    // lowered, so word must be given in lower case; "<DYNAMIC" then matches "<dynamic".
    if (pos + word.size() > s.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (lower(s[pos + i]) != word[i])
            return false;
    return true;
}

// Finds "</name" followed by optional blanks and ">" from pos; returns the
// start of the closing tag and sets end past it; npos when absent.
size_t findClosing(const std::string &s, size_t pos, std::string_view closing, size_t &end)
{
    // Each '<' from pos is tried in turn. "</dynamicx>" is passed over because the character after
    // the name is neither a blank nor '>'.
    for (size_t at = s.find('<', pos); at != std::string::npos; at = s.find('<', at + 1)) {
        if (!matchAt(s, at, closing))
            continue;
        size_t p = at + closing.size();
        while (p < s.size() && isSpace(s[p]))
            ++p;
        // Blanks that run to the end of the text give no match, and the search goes on to the next
        // '<'.
        if (p < s.size() && s[p] == '>') {
            end = p + 1;
            return at;
        }
    }
    return std::string::npos;
}

// The value of attribute name (lower case) inside the attribute text of
// a tag; false when the tag has no such attribute.
bool attribute(const std::string &attrs, std::string_view name, std::string &value)
{
    // Each pass skips blanks and '/', reads a name up to a blank, '=' or '/', and lowers it. It
    // then reads an optional "= value", quoted or bare. The first attribute with a matching name
    // wins, so name must be lower case.
    size_t p = 0;
    while (p < attrs.size()) {
        while (p < attrs.size() && (isSpace(attrs[p]) || attrs[p] == '/'))
            ++p;
        const size_t nameStart = p;
        while (p < attrs.size() && !isSpace(attrs[p]) && attrs[p] != '=' && attrs[p] != '/')
            ++p;
        std::string attrName = attrs.substr(nameStart, p - nameStart);
        for (char &c : attrName)
            c = lower(c);
        while (p < attrs.size() && isSpace(attrs[p]))
            ++p;
        std::string attrValue;
        if (p < attrs.size() && attrs[p] == '=') {
            ++p;
            while (p < attrs.size() && isSpace(attrs[p]))
                ++p;
            if (p < attrs.size() && (attrs[p] == '"' || attrs[p] == '\'')) {
                const char quote = attrs[p++];
                const size_t close = attrs.find(quote, p);
                // An unclosed quote takes the rest of the attribute text as the value.
                const size_t stop = close == std::string::npos ? attrs.size() : close;
                attrValue = attrs.substr(p, stop - p);
                p = close == std::string::npos ? attrs.size() : close + 1;
            } else {
                const size_t start = p;
                while (p < attrs.size() && !isSpace(attrs[p]))
                    ++p;
                attrValue = attrs.substr(start, p - start);
            }
        }
        if (attrName.empty()) {
            // This guard makes sure each pass moves p forward, so the outer loop always ends.
            if (p == nameStart)
                ++p;  // a stray character: step over it
            continue;
        }
        if (attrName == name) {
            value = attrValue;
            return true;
        }
    }
    return false;
}

QString fromHtml(const std::string &html)
{
    // The label's 8-bit HTML is read as UTF-8.
    return QString::fromUtf8(html.data(), qsizetype(html.size()));
}

} // namespace

struct TDICustomHtmlLabel::Impl {
    QLabel *label = nullptr;
};

TDICustomHtmlLabel::TDICustomHtmlLabel(TComponent *Owner) : TWinControl(Owner), m_impl(std::make_unique<Impl>())
{
    // ParentColor makes Dispatch paint the parent's colour behind the transparent label.
    ParentColor = true;
    QLabel *label = m_impl->label = new QLabel(Widget());
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setOpenExternalLinks(false);
    // Links are not opened. A click only emits linkActivated, which is passed to ClickLink.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setContentsMargins(0, 0, 0, 0);
    label->setAutoFillBackground(false);
    // With Widget() as the context object, Qt drops this connection when that widget is destroyed.
    QObject::connect(label, &QLabel::linkActivated, Widget(), [this](const QString &link) {
        ClickLink(WideString(link.toStdU16String()));
    });
    SetBounds(0, 0, 100, 17);
    SyncLook();
}

TDICustomHtmlLabel::~TDICustomHtmlLabel() = default;

void TDICustomHtmlLabel::Parse(const std::string &Html)
{
    // The text is split into literal segments and dynamic segments. The lambda appends to the last
    // literal segment, so text that sits next to a rejected tag merges into one segment. For
    // example, 'a<dynamic id="N">?</dynamic>b' gives "a", dynamic N with "?", and "b".
    m_segments.clear();
    auto literal = [this](std::string_view text) {
        if (text.empty())
            return;
        if (m_segments.empty() || m_segments.back().dynamic)
            m_segments.push_back({});
        m_segments.back().text.append(text);
    };
    size_t pos = 0;
    for (;;) {
        size_t open = std::string::npos;
        for (size_t at = Html.find('<', pos); at != std::string::npos; at = Html.find('<', at + 1)) {
            // after is the index just past "<dynamic". The name must be followed by a blank, '>'
            // or '/', so "<dynamics>" is not taken.
            const size_t after = at + 8;  // "<dynamic"
            if (matchAt(Html, at, "<dynamic") && after < Html.size() &&
                (isSpace(Html[after]) || Html[after] == '>' || Html[after] == '/')) {
                open = at;
                break;
            }
        }
        if (open == std::string::npos)
            break;
        const size_t close = Html.find('>', open);
        if (close == std::string::npos)
            break;
        const std::string attrs = Html.substr(open + 8, close - open - 8);
        std::string id;
        const bool selfClosing = close > open + 8 && Html[close - 1] == '/';
        size_t end = close + 1;
        size_t contentEnd = std::string::npos;
        // For a paired tag, findClosing moves end past "</dynamic>". A self-closing tag ends just
        // after its own '>'.
        if (!selfClosing)
            contentEnd = findClosing(Html, close + 1, "</dynamic", end);
        // Only the rejected opening tag is consumed. Its content and any later "</dynamic>" are
        // then scanned as ordinary text.
        if (!attribute(attrs, "id", id) || id.empty() || (!selfClosing && contentEnd == std::string::npos)) {
            // Not a dynamic tag: kept as written.
            literal(std::string_view(Html).substr(pos, close + 1 - pos));
            pos = close + 1;
            continue;
        }
        literal(std::string_view(Html).substr(pos, open - pos));
        Segment tag;
        tag.dynamic = true;
        tag.id = WideString::FromUtf8(id);
        // The text between the tags becomes the initial value; a self-closing tag keeps an empty
        // one.
        if (!selfClosing)
            tag.text = Html.substr(close + 1, contentEnd - close - 1);
        m_segments.push_back(std::move(tag));
        pos = end;
    }
    literal(std::string_view(Html).substr(pos));
}

void TDICustomHtmlLabel::SetHtml(const AnsiString &Html)
{
    m_html = Html;
    m_caption = Html.ToWide();
    Parse(Html.str());
    // In text order, each dynamic segment is offered to the handler with its content, and whatever
    // the handler leaves replaces it. Without a handler, the content is shown as written.
    for (Segment &s : m_segments) {
        if (!s.dynamic || !OnDynamicTagInit)
            continue;
        AnsiString value(s.text);
        OnDynamicTagInit(this, s.id, value);
        s.text = value.str();
    }
    Show();
}

void TDICustomHtmlLabel::SetCaption(const WideString &c)
{
    SetHtml(AnsiString(c));
}

void TDICustomHtmlLabel::UpdateDynamicTag(const WideString &ID, const AnsiString &Value)
{
    bool changed = false;
    // Every segment with this ID is updated. Show runs only if some value actually differed.
    for (Segment &s : m_segments)
        if (s.dynamic && s.id == ID && s.text != Value.str()) {
            s.text = Value.str();
            changed = true;
        }
    if (changed)
        Show();
}

AnsiString TDICustomHtmlLabel::GetDynamicTag(const WideString &ID) const
{
    // The first tag with this ID answers.
    for (const Segment &s : m_segments)
        if (s.dynamic && s.id == ID)
            return AnsiString(s.text);
    return {};
}

std::vector<WideString> TDICustomHtmlLabel::GetDynamicTagIds() const
{
    std::vector<WideString> ids;
    for (const Segment &s : m_segments)
        if (s.dynamic)
            ids.push_back(s.id);
    return ids;
}

AnsiString TDICustomHtmlLabel::GetShownHtml() const
{
    return AnsiString(m_shown);
}

WideString TDICustomHtmlLabel::GetShownText() const
{
    QTextDocument doc;
    // The shown HTML is laid out in a scratch document, which drops the markup and decodes
    // references such as "&#233;".
    doc.setHtml(fromHtml(m_shown));
    return WideString(doc.toPlainText().toStdU16String());
}

void TDICustomHtmlLabel::Show()
{
    std::string shown;
    for (const Segment &s : m_segments)
        shown += s.text;
    // m_shown starts empty. The m_layouts check makes the first Show always set the text, even for
    // an empty caption.
    if (shown == m_shown && m_layouts > 0)
        return;
    m_shown = std::move(shown);
    ++m_layouts;
    m_impl->label->setText(fromHtml(m_shown));
    // New text can change the wrapped height, so the height is refitted.
    FitHeight();
}

void TDICustomHtmlLabel::SetWordWrap(bool Value)
{
    m_impl->label->setWordWrap(Value);
    FitHeight();
}

void TDICustomHtmlLabel::ClickLink(const WideString &Target)
{
    if (!OnLinkClick)
        return;
    // The text of the first link with this target.
    WideString text;
    const std::string target = Target.ToUtf8();
    // The search runs over the shown HTML, which includes the dynamic values. "<a" must be
    // followed by a blank, so "<abbr" is skipped. href is compared exactly with the UTF-8 of
    // Target.
    for (size_t at = m_shown.find('<'); at != std::string::npos; at = m_shown.find('<', at + 1)) {
        if (!matchAt(m_shown, at, "<a") || at + 2 >= m_shown.size() || !isSpace(m_shown[at + 2]))
            continue;
        const size_t close = m_shown.find('>', at);
        if (close == std::string::npos)
            break;
        std::string href;
        if (!attribute(m_shown.substr(at + 2, close - at - 2), "href", href) || href != target)
            continue;
        size_t end = 0;
        const size_t stop = findClosing(m_shown, close + 1, "</a", end);
        // An unclosed link takes the rest of the text as its content.
        const std::string inner = m_shown.substr(close + 1, (stop == std::string::npos ? m_shown.size() : stop) - close - 1);
        text = WideString(QTextDocumentFragment::fromHtml(fromHtml(inner)).toPlainText().toStdU16String());
        break;
    }
    // The handler is called even when no link matched; text is then empty.
    OnLinkClick(this, Target, text);
}

void TDICustomHtmlLabel::SyncLook()
{
    QLabel *label = m_impl->label;
    const QFont font = GetFont()->ToQFont();
    // Font and palette are set only when they differ, so an unchanged look triggers neither
    // setter. WindowText and Text both get the font colour.
    if (label->font() != font)
        label->setFont(font);
    const QColor color = QColorOf(ColorToRGB(GetFont()->GetColor()));
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) != color) {
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        label->setPalette(palette);
    }
}

void TDICustomHtmlLabel::Invalidate()
{
    // The font's changes arrive here.
    SyncLook();
    FitHeight();
    TWinControl::Invalidate();
}

void TDICustomHtmlLabel::FitHeight()
{
    QLabel *label = m_impl->label;
    // The label is always resized to cover the control, even when the height is not fitted.
    label->setGeometry(0, 0, GetWidth(), GetHeight());
    // While SetBounds below is running, m_fitting makes any re-entrant call here only place the
    // label.
    if (!AutoHeight || m_fitting || GetWidth() <= 0)
        return;
    // heightForWidth gives a negative value when the label has no width-dependent height. The size
    // hint's height is then used, and it is always used without word wrap.
    int height = label->wordWrap() ? label->heightForWidth(GetWidth()) : -1;
    if (height < 0)
        height = label->sizeHint().height();
    // If the height already matches, SetBounds is skipped.
    if (height == GetHeight())
        return;
    m_fitting = true;
    SetBounds(GetLeft(), GetTop(), GetWidth(), height);
    m_fitting = false;
    // The label is placed again at whatever height SetBounds settled on.
    label->setGeometry(0, 0, GetWidth(), GetHeight());
}

void TDICustomHtmlLabel::BoundsChanged(bool moved, bool resized)
{
    TWinControl::BoundsChanged(moved, resized);
    // Only a resize can change the wrapped height; a move leaves it as it is.
    if (resized)
        FitHeight();
}

void TDICustomHtmlLabel::Dispatch(TMessage &Message)
{
    // With ParentColor and a parent, erasing fills the client area with the parent's colour. A
    // Result of 1 marks the erase as done.
    if (Message.Msg == WM_ERASEBKGND && ParentColor && GetParent()) {
        FillSolidRect(reinterpret_cast<HDC>(Message.WParam), GetClientRect(), ColorToRGB(GetParent()->GetColor()));
        Message.Result = 1;
        return;
    }
    TWinControl::Dispatch(Message);
}
