// The application's events: the program as a whole becoming the active
// application of the desktop or ceasing to be it. Each TApplicationEvents
// component hears them while it lives.
#pragma once

#include "classes.h"

class TApplicationEvents : public TComponent {
public:
    explicit TApplicationEvents(TComponent *Owner);
    ~TApplicationEvents() override;
    AnsiString ClassName() const override { return "TApplicationEvents"; }

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
};

// Tells every TApplicationEvents that the application became active (true)
// or inactive; the desktop's state changes arrive here, and tests call it
// to play them.
void NotifyApplicationActivation(bool Active);
