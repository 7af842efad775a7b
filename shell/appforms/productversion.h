// The product version the program shows (splash, about box, online update):
// the version of the build, as the program file's version resource holds it
// on other systems. Tests replace it.
#pragma once

#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/stdctrls.h"

#include <functional>

// The product version; "" when it cannot be read.
WideString GetProductVersion();
// Replaces where the version comes from; an empty function puts back the
// build's version.
void SetProductVersionSource(std::function<WideString()> Source);
// "V" followed by the product version ("V" alone without one).
WideString ProductVersionText();

// The version text of a form: "V" + the product version whatever caption it
// is given, so a translation pass (which would empty it with a pack that
// lacks its key) leaves it as it is.
class TVersionLabel : public TTntLabel {
public:
    explicit TVersionLabel(TComponent *Owner);
    void SetCaption(const WideString &) override;
};
class TVersionStaticText : public TTntStaticText {
public:
    explicit TVersionStaticText(TComponent *Owner);
    void SetCaption(const WideString &) override;
};
