/*
 * Makes progress boxes through the factory installed by SetProcessBoxFactory, falling back to a
 * box with no window.
 */
#include "processbox.h"

TProcessBoxForm *ProcessBoxForm = nullptr;

namespace {
TProcessBoxFactory &factory()
{
    static TProcessBoxFactory f;
    return f;
}
} // namespace

void SetProcessBoxFactory(TProcessBoxFactory f) { factory() = std::move(f); }

TProcessBoxForm *CreateProcessBoxForm(TComponent *Owner)
{
    if (factory())
        return factory()(Owner);
    return new TProcessBoxForm(Owner);
}
