/*
 * Keeps a replaceable source for the product version and falls back to the build's program version
 * when none is set. The two caption controls always show "V" plus that version.
 */
#include "productversion.h"

#include "model/version.h"

namespace {
std::function<WideString()> s_source;
} // namespace

WideString GetProductVersion()
{
    // An empty std::function tests false, so after SetProductVersionSource({}) the build's version
    // is read again.
    return s_source ? s_source() : GetProgramVersion();
}

void SetProductVersionSource(std::function<WideString()> Source)
{
    s_source = std::move(Source);
}

WideString ProductVersionText()
{
    return WideString(u"V") + GetProductVersion();
}

TVersionLabel::TVersionLabel(TComponent *Owner) : TTntLabel(Owner)
{
    TTntLabel::SetCaption(ProductVersionText());
}

// The given caption is thrown away and the text is built again, so a changed source shows at the
// next caption change.
void TVersionLabel::SetCaption(const WideString &)
{
    TTntLabel::SetCaption(ProductVersionText());
}

TVersionStaticText::TVersionStaticText(TComponent *Owner) : TTntStaticText(Owner)
{
    TTntStaticText::SetCaption(ProductVersionText());
}

void TVersionStaticText::SetCaption(const WideString &)
{
    TTntStaticText::SetCaption(ProductVersionText());
}
