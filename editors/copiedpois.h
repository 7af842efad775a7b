// What the points-of-interest tab's last Cut put on the clipboard: the
// text, and the whole POI behind each field that stood for one. The text
// carries only file paths; a paste of that same text brings the POIs back
// with their titles, options and every medium, so a move loses nothing.
#pragma once

#include "model/nativerecords.h"
#include "platform/vcl/ustring.h"

#include <cstdint>
#include <unordered_map>

class TCalyraProjectPOI;

// Everything a POI holds apart from its route and slot.
struct TPOIContent {
    TPointOfInterestRecord Record{};
    WideString Title;
    bool IncludeInTransfer = true;
    // Audio, image, subtitle, video.
    WideString Files[4];

    static TPOIContent Of(const TCalyraProjectPOI *POI);
    // Makes POI hold this content; false when it held it already.
    bool GiveTo(TCalyraProjectPOI *POI) const;
};

class TCopiedPOIs {
public:
    // Forgets the POIs and takes Text as the copy's text.
    void Start(const WideString &Text);
    // The POI that the field Field of line Line (both from 0) stands for.
    void Add(int Line, int Field, const TCalyraProjectPOI *POI);
    // Forgets everything (a copy that did not reach the clipboard).
    void Clear();
    // True when Text is the copy's text; a clipboard that writes line
    // breaks in its own way still matches.
    bool Matches(const WideString &Text) const;
    // The POI of a field; null when the field stood for none.
    const TPOIContent *Find(int Line, int Field) const;
    // The length of the copy's text (0 without a copy).
    size_t TextLength() const { return m_text.size(); }

private:
    static uint64_t Key(int Line, int Field) { return (uint64_t(uint32_t(Line)) << 32) | uint32_t(Field); }

    std::u16string m_text;  // without carriage returns
    std::unordered_map<uint64_t, TPOIContent> m_pois;
};
