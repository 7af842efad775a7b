// Playing short sound files (clicks, message chimes) asynchronously, as the
// system's sndPlaySound with SND_ASYNC | SND_NODEFAULT does: the call returns
// at once, a new sound cuts off the one still playing, and a file that is
// missing or cannot be played is silent (no default sound).
//
// The service behind it is replaceable: the real one plays through
// GStreamer; tests install a recording one.
#pragma once

#include "platform/vcl/ustring.h"

#include <vector>

class ISoundService {
public:
    virtual ~ISoundService() = default;
    // Starts playing the file (host path); false when it cannot be played.
    virtual bool PlayAsync(const WideString &fileName) = 0;
    // Stops the sound that is playing, if any.
    virtual void Stop() = 0;
};

// The service in use (the GStreamer one unless another was installed).
ISoundService *GetSoundService();
// Installs a service (null: back to the GStreamer one); returns the previous.
ISoundService *SetSoundService(ISoundService *service);

enum : unsigned { SND_SYNC = 0x0000, SND_ASYNC = 0x0001, SND_NODEFAULT = 0x0002 };
// Plays fileName through the service; an empty name stops the sound.
// Returns false when the file cannot be played.
bool sndPlaySound(const WideString &fileName, unsigned flags);

// A service that plays nothing and records what it was asked.
class RecordingSoundService : public ISoundService {
public:
    bool PlayAsync(const WideString &fileName) override
    {
        Played.push_back(fileName);
        return true;
    }
    void Stop() override { ++Stops; }
    std::vector<WideString> Played;
    int Stops = 0;
};

// The GStreamer service: one playbin; the audio sink is taken from
// CALYRA_AUDIO_SINK when set (e.g. "fakesink"), else the automatic one.
class GStreamerSoundService : public ISoundService {
public:
    GStreamerSoundService();
    ~GStreamerSoundService() override;
    bool PlayAsync(const WideString &fileName) override;
    void Stop() override;
    // Tests: true while a sound is playing.
    bool IsPlaying() const;

    struct Impl;

private:
    Impl *m_impl;
};
