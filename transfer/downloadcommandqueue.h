// The plan of a transfer: small commands (create a folder, copy a file,
// start a program, write the device configuration) in a first-in first-out
// queue that the transfer tab fills before it writes anything and then
// drains one command at a time.
#pragma once

#include "platform/vcl/classes.h"

#include <cstdint>
#include <deque>
#include <memory>

enum eDownloadCommandKind : uint8_t {
    dcCreateDirectory = 1,      // Target: folder to create with its parents
    dcCopyFile = 2,             // Source copied to Target (replaced)
    dcRunProgram = 3,           // Source started with Target as its argument
    dcExportConfiguration = 4,  // Target: folder of the device configuration
};

// One command; never changed once made.
class TDownloadCommandItem : public TObject {
public:
    // Keeps the low 8 bits of Kind; an empty text is kept as no text.
    TDownloadCommandItem(int Kind, const WideString &Source, const WideString &Target);
    ~TDownloadCommandItem() override;
    AnsiString ClassName() const override { return "TDownloadCommandItem"; }

    uint8_t GetKind() const { return m_kind; }
    // "" when none was given.
    WideString GetSource() const;
    WideString GetTarget() const;

private:
    uint8_t m_kind;
    std::unique_ptr<char16_t[]> m_source;
    std::unique_ptr<char16_t[]> m_target;
};

// Owns the commands it holds; a command taken out by Pop is the caller's.
class TDownloadCommandQueue : public TObject {
public:
    TDownloadCommandQueue();
    ~TDownloadCommandQueue() override;
    AnsiString ClassName() const override { return "TDownloadCommandQueue"; }

    // Appends a new command made of the three values.
    void Push(int Kind, const WideString &Source, const WideString &Target);
    // Appends Item and takes it over; null is ignored.
    void Add(TDownloadCommandItem *Item);
    // Takes the first command out into *Item (the caller deletes it). False,
    // *Item untouched, when Item is null or the queue is empty.
    bool Pop(TDownloadCommandItem **Item);
    // Deletes every command left.
    void Clear();
    int Count() const { return int(m_items.size()); }

private:
    std::deque<TDownloadCommandItem *> m_items;
};
