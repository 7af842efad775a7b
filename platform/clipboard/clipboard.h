// The system clipboard for Unicode text: written whole (emptied first) and
// read back up to a length. The clipboard itself sits behind a replaceable
// backend: the Qt one works on the application's clipboard; tests install
// one in memory, or one that cannot be opened.
#pragma once

#include "platform/vcl/ustring.h"

#include <cstddef>

class IClipboardBackend {
public:
    virtual ~IClipboardBackend() = default;
    // False when the clipboard cannot be opened now; nothing is read or written then.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // True when the clipboard holds text (an empty text counts).
    virtual bool HasText() const = 0;
    virtual WideString GetText() const = 0;
    // Replaces the clipboard's whole content with Text; false when refused.
    virtual bool SetText(const WideString &Text) = 0;
};

// The backend in use (the Qt one unless another was installed).
IClipboardBackend *GetClipboardBackend();
// Installs a backend (null: back to the Qt one); returns the previous one.
IClipboardBackend *SetClipboardBackend(IClipboardBackend *Backend);

// Puts Text on the clipboard as Unicode text, replacing what it held;
// false, nothing changed, when the clipboard cannot be opened or refuses.
bool ClipboardSetText(const WideString &Text);
// Reads the clipboard's text, at most MaxChars code units of it, cut between
// characters; false, Text emptied, when the clipboard cannot be opened or
// holds no text.
bool ClipboardGetText(WideString &Text, size_t MaxChars);

// A clipboard in memory (tests).
class TMemoryClipboard : public IClipboardBackend {
public:
    bool Open() override
    {
        ++Opens;
        return true;
    }
    void Close() override { ++Closes; }
    bool HasText() const override { return Holding; }
    WideString GetText() const override { return Text; }
    bool SetText(const WideString &Value) override
    {
        Text = Value;
        Holding = true;
        return true;
    }
    WideString Text;
    bool Holding = false;
    int Opens = 0;
    int Closes = 0;
};

// A clipboard that some other program keeps open (tests).
class TLockedClipboard : public IClipboardBackend {
public:
    bool Open() override { return false; }
    void Close() override {}
    bool HasText() const override { return true; }
    WideString GetText() const override { return WideString(u"locked"); }
    bool SetText(const WideString &) override { return false; }
};
