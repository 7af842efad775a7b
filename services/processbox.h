// The modeless progress box of long project operations. Whoever shows one
// creates it into the global ProcessBoxForm, shows it, advances it, frees it
// and sets the global back to null; progress callbacks do nothing while the
// global is null. The window itself is one of the shared dialogs
// (dialogs/processboxform.h); it is made through a replaceable factory so
// that code without a window (and tests) can run.
#pragma once

#include "../platform/vcl/classes.h"

#include <cstdint>
#include <functional>

class TProcessBoxForm : public TComponent {
public:
    explicit TProcessBoxForm(TComponent *Owner) : TComponent(Owner) {}
    AnsiString ClassName() const override { return "TProcessBoxForm"; }

    virtual void Show() {}
    virtual void SetCaption(const WideString &Text) { m_caption = Text; }
    // A Max of 0 or less counts as 1.
    virtual void SetProgress(int64_t Position, int64_t Max)
    {
        m_position = Position;
        m_max = Max <= 0 ? 1 : Max;
    }

    const WideString &Caption() const { return m_caption; }
    int64_t Position() const { return m_position; }
    int64_t Max() const { return m_max; }

private:
    WideString m_caption;
    int64_t m_position = 0;
    int64_t m_max = 1;
};

extern TProcessBoxForm *ProcessBoxForm;

// Makes a progress box for Owner through the installed factory (without one:
// a box with no window).
TProcessBoxForm *CreateProcessBoxForm(TComponent *Owner);
using TProcessBoxFactory = std::function<TProcessBoxForm *(TComponent *Owner)>;
void SetProcessBoxFactory(TProcessBoxFactory factory);
