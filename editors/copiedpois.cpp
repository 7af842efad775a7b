/*
 * Keeps the text and POIs of the last Cut: Start clears the map and stores the text without
 * carriage returns, then Add records each field's POI under a key built from line and field.
 * Matches compares clipboard text to the stored text. Find hands back the content that GiveTo
 * writes into a POI.
 */
#include "copiedpois.h"

#include "model/projectpoi.h"

#include <cstring>

namespace {

std::u16string WithoutCarriageReturns(std::u16string_view Text)
{
    std::u16string out;
    out.reserve(Text.size());
    for (char16_t c : Text)
        if (c != u'\r')
            out += c;
    return out;
}

// Kind 0 falls to the default and gives the audio file, so 0 to 3 give audio, image, subtitle,
// video, the order of Files.
TCalyraMediaFileProperties *Media(const TCalyraProjectPOI *POI, int Kind)
{
    switch (Kind) {
    case 1:
        return POI->GetImage();
    case 2:
        return POI->GetSubtitle();
    case 3:
        return POI->GetVideo();
    default:
        return POI->GetAudio();
    }
}

} // namespace

TPOIContent TPOIContent::Of(const TCalyraProjectPOI *POI)
{
    TPOIContent c;
    c.Record = *POI->GetNativePOI()->Record;
    c.Title = POI->GetTitle();
    c.IncludeInTransfer = POI->GetIncludeInTransfer();
    for (int k = 0; k < 4; ++k)
        c.Files[k] = Media(POI, k)->GetFileName();
    return c;
}

// The change test runs before any write. Record is compared byte for byte, and each file name
// before its setter. Every setter is called even when nothing differs.
bool TPOIContent::GiveTo(TCalyraProjectPOI *POI) const
{
    TPointOfInterestRecord &record = *POI->GetNativePOI()->Record;
    bool changed = std::memcmp(&record, &Record, sizeof(Record)) != 0 || POI->GetTitle() != Title ||
                   POI->GetIncludeInTransfer() != IncludeInTransfer;
    record = Record;
    POI->SetTitle(Title);
    POI->SetIncludeInTransfer(IncludeInTransfer);
    for (int k = 0; k < 4; ++k) {
        TCalyraMediaFileProperties *media = Media(POI, k);
        changed = changed || media->GetFileName() != Files[k];
        media->SetFileName(Files[k]);
    }
    return changed;
}

void TCopiedPOIs::Start(const WideString &Text)
{
    m_pois.clear();
    m_text = WithoutCarriageReturns(Text.str());
}

void TCopiedPOIs::Add(int Line, int Field, const TCalyraProjectPOI *POI)
{
    if (POI)
        m_pois.insert_or_assign(Key(Line, Field), TPOIContent::Of(POI));
}

void TCopiedPOIs::Clear()
{
    m_pois.clear();
    m_text.clear();
}

// With no POIs, even identical text fails. Carriage returns in Text are skipped, so the stored
// "a\nb" matches "a\r\nb". A longer or shorter Text fails at the size checks.
bool TCopiedPOIs::Matches(const WideString &Text) const
{
    if (m_pois.empty())
        return false;
    const std::u16string &text = Text.str();
    // Compared without building a copy of a text that may be megabytes long.
    size_t j = 0;
    for (char16_t c : text) {
        if (c == u'\r')
            continue;
        if (j >= m_text.size() || m_text[j] != c)
            return false;
        ++j;
    }
    return j == m_text.size();
}

const TPOIContent *TCopiedPOIs::Find(int Line, int Field) const
{
    const auto it = m_pois.find(Key(Line, Field));
    return it == m_pois.end() ? nullptr : &it->second;
}
