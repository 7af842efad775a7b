// GStreamer, set up once for the whole process.
//
// GLib's type system registers each type once per process, and GStreamer
// registers its value types while it is initialised: initialising it from
// two places, or from a thread while another already uses it, risks two
// registrations of one type, which GLib treats as fatal. So the program and
// every test program initialise it once, on the main thread, before anything
// can play, show or capture media; the users (sounds, video graphs, capture)
// call the same function, which then only answers whether it is ready. No
// GStreamer library is ever unloaded.
#pragma once

namespace gstreamer {

// Initialises GStreamer on the first call from the main thread and returns
// whether it is usable; later calls, from any thread, return that first
// result. A call from another thread before that initialises nothing and
// returns false.
bool InitGStreamer();

// True on the thread the process started with.
bool OnMainThread();

} // namespace gstreamer
