// The POI property editor of the points-of-interest tab: the combined
// values of the selected POIs, the rows' choice lists and the writing of a
// changed value into every selected POI.
#include "frameeditpois.h"

#include "components/calyramanagergrid.h"
#include "components/calyramediaplayer.h"
#include "components/calyravalueeditor.h"
#include "editors/projectsynchronizer.h"
#include "model/calyrautils.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stringlist.h"
#include "platform/win/beep.h"
#include "platform/win/msgbox.h"
#include "services/messagebox.h"
#include "services/persistentparameters.h"
#include "services/translationengine.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_set>

namespace {

WideString ButtonText(uint32_t code)
{
    return UnpackButtonNumber(code).ToWide();
}

// The choice text of Key in Row's section.
WideString Choice(int row, const char16_t *key)
{
    return TranslateText(POIPropertyChoiceSection(row), key);
}

// The audio duration row's text: Milliseconds of sound, and how many of the
// durations it stands for could not be read ("unknown" when none could).
// The time shown wraps at 24 hours, as a sum over many POIs may pass a day.
WideString DurationText(int64_t Milliseconds, int Known, int Unknown)
{
    if (Unknown > 0 && Known == 0)
        return TranslateText(u"Messages", u"DurationUnknown");
    WideString text = TCalyraMediaPlayer::TimeToString(int(Milliseconds % 86400000)).ToWide();
    if (Unknown == 1)
        text = text + u" (" + TranslateText(u"Messages", u"DurationNotAdded") + u")";
    else if (Unknown > 1)
        text = text + u" (" + IntToStr(Unknown) + u" " + TranslateText(u"Messages", u"DurationsNotAdded") + u")";
    return text;
}

// The normal form of a typed button number: "" for no number.
uint32_t CodeOf(const WideString &val)
{
    return PackButtonNumber(val.ToAnsi());
}

// The yes/no rows: the flag of the POI each stands for.
struct TFlagRow {
    int Row;
    bool (TCalyraProjectPOI::*Get)() const;
    void (TCalyraProjectPOI::*Set)(bool);
};
const TFlagRow kFlagRows[] = {
    {prIncludeInTransfer, &TCalyraProjectPOI::GetIncludeInTransfer, &TCalyraProjectPOI::SetIncludeInTransfer},
    {prHiddenFromUser, &TCalyraProjectPOI::GetHiddenFromUser, &TCalyraProjectPOI::SetHiddenFromUser},
    {prNoPause, &TCalyraProjectPOI::GetNoPause, &TCalyraProjectPOI::SetNoPause},
    {prNoStop, &TCalyraProjectPOI::GetNoStop, &TCalyraProjectPOI::SetNoStop},
    {prNoSeek, &TCalyraProjectPOI::GetNoSeek, &TCalyraProjectPOI::SetNoSeek},
    {prVolumeOnly, &TCalyraProjectPOI::GetVolumeKeysOnly, &TCalyraProjectPOI::SetVolumeKeysOnly},
    {prCycleSync, &TCalyraProjectPOI::GetCycleRemoteSync, &TCalyraProjectPOI::SetCycleRemoteSync},
    {prNoRemoteControl, &TCalyraProjectPOI::GetSuspendTeledetection, &TCalyraProjectPOI::SetSuspendTeledetection},
};
const TFlagRow *FlagRowOf(int Row)
{
    for (const TFlagRow &f : kFlagRows)
        if (f.Row == Row)
            return &f;
    return nullptr;
}

// The rows of numbered items (item i is the value i): the number of the POI
// each stands for.
struct TItemRow {
    int Row;
    int (TCalyraProjectPOI::*Get)() const;
    void (TCalyraProjectPOI::*Set)(int);
};
const TItemRow kItemRows[] = {
    {prVolume, &TCalyraProjectPOI::GetPoiVolume, &TCalyraProjectPOI::SetPoiVolume},
    {prLoop, &TCalyraProjectPOI::GetLoop, &TCalyraProjectPOI::SetLoop},
    {prChainingMode, &TCalyraProjectPOI::GetChainingType, &TCalyraProjectPOI::SetChainingType},
    {prRemoteDevice, &TCalyraProjectPOI::GetRemoteControlDevice, &TCalyraProjectPOI::SetRemoteControlDevice},
    {prRemoteMode, &TCalyraProjectPOI::GetRemoteControlMode, &TCalyraProjectPOI::SetRemoteControlMode},
};
const TItemRow *ItemRowOf(int Row)
{
    for (const TItemRow &r : kItemRows)
        if (r.Row == Row)
            return &r;
    return nullptr;
}

// The button-number link of a row that holds one (IsButtonNumberRow).
uint32_t LinkOf(const TCalyraProjectPOI *POI, int Row)
{
    switch (Row) {
    case prIntroJingle:
        return POI->GetIntroJinglePOI();
    case prEndingJingle:
        return POI->GetEndingJinglePOI();
    case prChainingPOI:
        return POI->GetChainingPOICode();
    case prSyncCodeMax:
        return POI->GetSyncCodeMax();
    default:
        return POI->GetInfoPOI(Row - prInfo1);
    }
}
void SetLinkOf(TCalyraProjectPOI *POI, int Row, uint32_t Code)
{
    switch (Row) {
    case prIntroJingle:
        POI->SetIntroJinglePOI(Code);
        break;
    case prEndingJingle:
        POI->SetEndingJinglePOI(Code);
        break;
    case prChainingPOI:
        POI->SetChainingPOICode(Code);
        break;
    case prSyncCodeMax:
        POI->SetSyncCodeMax(Code);
        break;
    default:
        POI->SetInfoPOI(Row - prInfo1, Code);
        break;
    }
}

WideString MediaFilters()
{
    if (!PersistentParameters)
        return WideString();
    return (PersistentParameters->AudioFilesFilter + "|" + PersistentParameters->ImageFilesFilter + "|" +
            PersistentParameters->SubtitleFilesFilter + "|" + PersistentParameters->VideoFilesFilter)
        .ToWide();
}

}  // namespace

template <class F>
void TFrameEditPOIs::ForEachSelectedPOI(F &&f)
{
    if (!ProjectFile)
        return;
    const TGridRect sel = CalyraManagerGridTracks->GetSelection();
    const int rows = CalyraManagerGridTracks->GetRowCount();
    const int cols = CalyraManagerGridTracks->GetColCount();
    for (int r = std::max(sel.Top, 1); r < rows && r <= sel.Bottom; ++r)
        for (int c = std::max(sel.Left, 0); c < cols && c <= sel.Right; ++c) {
            TCalyraProjectRoute *route = ProjectFile->GetRoute(c);
            if (!route)
                continue;
            TCalyraProjectPOI *poi = route->GetPOI(r - 1);
            if (poi)
                f(c, r, poi);
        }
}

template <class F>
void TFrameEditPOIs::ForEachEditedPOI(int Row, F &&f)
{
    if (!ProjectFile)
        return;
    const bool typing = !m_editPOIs.empty() && m_editRow == Row;
    for (TEditedPOI &e : typing ? m_editPOIs : m_shownPOIs) {
        // A POI compared only by its place: one gone is never touched.
        TCalyraProjectRoute *route = ProjectFile->GetRoute(e.Col);
        if (!route || route->GetPOI(e.Row - 1) != e.POI)
            continue;
        if (typing && PropertyValue(e.POI, Row) != e.Held)
            continue;
        f(e.Col, e.Row, e.POI);
        if (typing)
            e.Held = PropertyValue(e.POI, Row);
    }
}

WideString TFrameEditPOIs::PropertyValue(TCalyraProjectPOI *POI, int Row)
{
    // The title is edited as typed: its tags stay tags. What they stand for
    // shows on the second line of the cells (GetPOIPropertyTexts).
    if (!POI)
        return WideString();
    if (Row == prTitle)
        return POI->GetTitle();
    // A file row's text is the file's name; whether the file is there does
    // not change it.
    if (Row == prAudioFile || Row == prImageFile)
        return MediaOfKind(POI, Row == prImageFile ? mkImage : mkAudio)->GetFileName();
    WideString text;
    bool missing = false, isPath = false;
    GetPOIPropertyTexts(this, POI, Row, text, missing, isPath);
    return text;
}

void TFrameEditPOIs::LoadValueTexts()
{
    m_valueTexts.Load();
}

WideString TFrameEditPOIs::GetValueText(int ARow, int AKind) const
{
    return m_valueTexts.Get(ARow, AKind);
}

bool TFrameEditPOIs::GetImageSize(const AnsiString &AFileName, int &AWidth, int &AHeight)
{
    return GetPictureSize(AFileName.ToWide(), AWidth, AHeight);
}

void TFrameEditPOIs::GetButtonNumberList(TTntStringList *AList)
{
    if (!AList)
        return;
    const int last = CalyraManagerGridNumbers->GetRowCount() - 1;
    for (int r = 1; r <= last; ++r) {
        const uint32_t code = PackButtonNumber(CalyraManagerGridNumbers->GetCells(1, r).ToAnsi());
        if (code)
            AList->Add(UnpackButtonNumber(code).ToWide());
    }
}

void TFrameEditPOIs::GetPOIPropertyTexts(TObject *, TCalyraProjectPOI *POI, int ARow, WideString &AText,
                                         bool &AMissing, bool &AIsFilePath)
{
    AText = WideString();
    AMissing = false;
    if (!POI || ARow < 0 || ARow >= POIPropertyCount)
        return;
    auto fileRow = [&](TCalyraMediaFileProperties *media) {
        AText = media->GetFileName();
        if (!AText.IsEmpty())
            AMissing = media->IsMissing();
        AIsFilePath = !AText.IsEmpty();
    };
    auto sizeRow = [&](TCalyraMediaFileProperties *media) {
        if (media->GetFileName().IsEmpty())
            return;
        bool missing = false;
        const int64_t size = media->GetSize(false, missing, static_cast<TTntStringList *>(nullptr));
        AMissing = missing;
        AText = FormatByteSize(missing || size < 0 ? 0 : size);
    };
    switch (ARow) {
    case prTitle:
        AText = POI->GetExpandedTitle();
        break;
    case prIncludeInTransfer:
        AText = m_valueTexts.OfValue(ARow, POI->GetIncludeInTransfer());
        break;
    case prHiddenFromUser:
        AText = m_valueTexts.OfValue(ARow, POI->GetHiddenFromUser());
        break;
    case prAudioFile:
        fileRow(POI->GetAudio());
        break;
    case prAudioSize:
        if (POI->HasAudio())
            sizeRow(POI->GetAudio());
        break;
    case prAudioDuration:
        if (POI->HasAudio()) {
            const bool known = POI->GetAudio()->HasDuration();
            AText = DurationText(POI->GetAudio()->GetDuration(), known, !known);
        }
        break;
    case prAudioInfo:
        if (POI->HasAudio() && POI->GetAudio()->HasAudioFormat()) {
            int rate = 0, bitRate = 0, bits = 0, channels = 0;
            bool vbr = false, id3v1 = false, id3v2 = false;
            TCalyraMediaFileProperties *audio = POI->GetAudio();
            if (audio->GetAudioFormat(rate, bitRate, vbr, bits, channels, id3v1, id3v2)) {
                std::string s = audio->GetFormatText().str();
                s += " " + std::to_string(bitRate / 1000) + "Kbps " + (vbr ? "(VBR) " : "(CBR) ");
                s += std::to_string(rate) + "Hz " + std::to_string(bits) + "-bit ";
                s += channels == 1 ? std::string("mono")
                     : channels == 2 ? std::string("stereo")
                                     : std::to_string(channels) + "ch";
                if (id3v1)
                    s += " [ID3v1]";
                if (id3v2)
                    s += " [ID3v2]";
                AText = WideString::FromUtf8(s);
            }
        }
        break;
    case prImageFile:
        fileRow(POI->GetImage());
        break;
    case prImageSize:
        if (POI->HasImage())
            sizeRow(POI->GetImage());
        break;
    case prInfo1:
    case prInfo2:
    case prInfo3:
        AText = ButtonText(POI->GetInfoPOI(ARow - prInfo1));
        break;
    case prIntroJingle:
        AText = ButtonText(POI->GetIntroJinglePOI());
        break;
    case prEndingJingle:
        AText = ButtonText(POI->GetEndingJinglePOI());
        break;
    case prVolume: {
        const int v = POI->GetPoiVolumeForDisplay();
        AText = v != 0 ? IntToStr(v) + u" %" : m_valueTexts.OfValue(ARow, 0);
        break;
    }
    case prLoop: {
        const int loop = POI->GetLoop();
        AText = loop == 0 || loop == 1 ? m_valueTexts.OfValue(ARow, loop) : u"x" + IntToStr(loop);
        break;
    }
    case prNoPause:
        AText = m_valueTexts.OfValue(ARow, POI->GetNoPause());
        break;
    case prNoStop:
        AText = m_valueTexts.OfValue(ARow, POI->GetNoStop());
        break;
    case prNoSeek:
        AText = m_valueTexts.OfValue(ARow, POI->GetNoSeek());
        break;
    case prVolumeOnly:
        AText = m_valueTexts.OfValue(ARow, POI->GetVolumeKeysOnly());
        break;
    case prChainingMode:
        AText = m_valueTexts.OfValue(ARow, POI->GetChainingType());
        break;
    case prChainingPOI:
        AText = ButtonText(POI->GetChainingPOICode());
        break;
    case prRemoteDevice:
        AText = m_valueTexts.OfValue(ARow, POI->GetRemoteControlDevice());
        break;
    case prRemoteMode:
        AText = m_valueTexts.OfValue(ARow, POI->GetRemoteControlMode());
        break;
    case prSyncCodeMax:
        AText = ButtonText(POI->GetSyncCodeMax());
        break;
    case prSMPTEOffset:
        AText = IntToStr(POI->GetSMPTEOffset());
        break;
    case prCycleSync:
        AText = m_valueTexts.OfValue(ARow, POI->GetCycleRemoteSync());
        break;
    case prNoRemoteControl:
        AText = m_valueTexts.OfValue(ARow, POI->GetSuspendTeledetection());
        break;
    default:
        break;
    }
}

void TFrameEditPOIs::EndTyping()
{
    ValueEditor->EndEdit();
    // A button number being typed is taken as leaving its cell takes it.
    SetNumberEditing(false);
}

void TFrameEditPOIs::LetGoOfProject()
{
    EndTyping();
    // The next project starts with no POI chosen, as the tab does.
    TimerRefreshSelection->SetEnabled(false);
    CalyraManagerGridTracks->SelectNone();
    RefreshValueEditor();
}

void TFrameEditPOIs::RefreshValueEditor()
{
    // The rows are about to show the POIs as they are now: a typing that
    // waits for its end is over, stored into the POIs it was typed for.
    ValueEditor->CommitPendingEdit();
    m_editPOIs.clear();
    m_editRow = -1;
    m_shownPOIs.clear();
    const TGridRect sel = CalyraManagerGridTracks->GetSelection();
    ValueEditor->CleanUp(this);
    LoadValueTexts();

    std::array<WideString, POIPropertyCount> texts;
    // A row whose POIs hold different values shows the sign of that, which
    // no POI's own value is taken for.
    std::array<bool, POIPropertyCount> set{}, differ{};
    int count = 0, audios = 0, images = 0, subtitles = 0, videos = 0, missingAudio = 0, missingImage = 0;
    int knownDurations = 0, unknownDurations = 0;
    int64_t audioBytes = 0, imageBytes = 0, duration = 0;
    {
        // One examination per file and one look per absent folder for the
        // whole walk; a file used by several POIs counts once.
        TMediaFolderScope scope;
        TCountedMediaSet counted;
        // The set lists missing files only; present files are counted once
        // here, without regard to case.
        std::unordered_set<std::u16string> present;
        ForEachSelectedPOI([&](int c, int r, TCalyraProjectPOI *poi) {
            m_shownPOIs.push_back(TEditedPOI{c, r, poi, WideString()});
            ++count;
            if (poi->HasSubtitle())
                ++subtitles;
            if (poi->HasVideo())
                ++videos;
            for (int j = 0; j < POIPropertyCount; ++j) {
                if (j == prAudioSize || j == prImageSize) {
                    const bool audio = j == prAudioSize;
                    if (audio ? !poi->HasAudio() : !poi->HasImage())
                        continue;
                    ++(audio ? audios : images);
                    TCalyraMediaFileProperties *media = audio ? poi->GetAudio() : poi->GetImage();
                    if (present.count(media->GetFileName().UpperCase().str()))
                        continue;
                    bool missing = false;
                    const int64_t size = media->GetSize(false, missing, counted);
                    if (missing || size == -1) {
                        ++(audio ? missingAudio : missingImage);
                    } else {
                        (audio ? audioBytes : imageBytes) += size;
                        present.insert(media->GetFileName().UpperCase().str());
                    }
                    continue;
                }
                if (j == prAudioDuration) {
                    // A duration that cannot be read is left out of the sum,
                    // and the sum says so.
                    if (!poi->HasAudio())
                        continue;
                    if (poi->GetAudio()->HasDuration()) {
                        duration += poi->GetAudio()->GetDuration();
                        ++knownDurations;
                    } else {
                        ++unknownDurations;
                    }
                    continue;
                }
                WideString t = PropertyValue(poi, j);
                if (!set[size_t(j)]) {
                    texts[size_t(j)] = std::move(t);
                    set[size_t(j)] = true;
                } else if (t != texts[size_t(j)]) {
                    differ[size_t(j)] = true;
                }
            }
        });
    }
    texts[prAudioSize] = FormatMediaSize(missingAudio, audioBytes);
    texts[prImageSize] = FormatMediaSize(missingImage, imageBytes);
    texts[prAudioDuration] = DurationText(duration, knownDurations, unknownDurations);

    TTntStringList *values = ValueEditor->GetValues();
    for (int j = 0; j < POIPropertyCount && j < values->Count(); ++j)
        if (differ[size_t(j)])
            ValueEditor->PutDifferingValues(j);
        else
            values->Put(j, texts[size_t(j)]);

    if (count > 0) {
        ValueEditor->Show();
        // Several different files play none.
        const WideString file = differ[prAudioFile] ? WideString() : texts[prAudioFile];
        SetPlayerFile(FileMatchesFilters(file, MediaFilters()) ? file : WideString());
        if (AutoPlayChecked())
            ClickPlay();
    } else {
        ValueEditor->Hide();
        if (values->Count() > prImageFile) {
            values->Put(prAudioFile, WideString());
            values->Put(prImageFile, WideString());
        }
        SetPlayerFile(WideString());
    }

    FNoPOISelected = count == 0;
    FSelectionInvalid = sel.Left < 0 || sel.Top < 1 || sel.Right < sel.Left || sel.Bottom < sel.Top;
    FWholeGridSelected = sel.Left == 0 && sel.Top == 1 && sel.Right == CalyraManagerGridTracks->GetColCount() - 1 &&
                         sel.Bottom == CalyraManagerGridTracks->GetRowCount() - 1;
    FOneAudioSelected = audios == 1;
    FOneImageSelected = images == 1;
    FOneSubtitleSelected = subtitles == 1;
    FOneVideoSelected = videos == 1;
    FAnyAudioSelected = audios > 0;
    FAnyImageSelected = images > 0;
    FAnySubtitleSelected = subtitles > 0;
    FAnyVideoSelected = videos > 0;

    PopupTracksAudio->SetEnabled(FAnyAudioSelected);
    PopupTracksAudioRemove->SetEnabled(FAnyAudioSelected);
    PopupTracksAudioPlay->SetEnabled(FOneAudioSelected);
    PopupTracksAudioLocate->SetEnabled(FOneAudioSelected);
    PopupTracksImage->SetEnabled(FAnyImageSelected);
    PopupTracksImageRemove->SetEnabled(FAnyImageSelected);
    PopupTracksImageLocate->SetEnabled(FOneImageSelected);
    PopupTracksSubtitle->SetEnabled(FAnySubtitleSelected);
    PopupTracksSubtitleRemove->SetEnabled(FAnySubtitleSelected);
    PopupTracksSubtitleLocate->SetEnabled(FOneSubtitleSelected);
    PopupTracksVideo->SetEnabled(FAnyVideoSelected);
    PopupTracksVideoRemove->SetEnabled(FAnyVideoSelected);
    PopupTracksVideoLocate->SetEnabled(FOneVideoSelected);
    PopupTracksSelectAll->SetEnabled(!FWholeGridSelected);
    PopupTracksSelectNone->SetEnabled(!FSelectionInvalid);
    PopupTracksInsert->SetEnabled(!FSelectionInvalid);
    PopupTracksRemove->SetEnabled(!FSelectionInvalid);
    PopupTracksCut->SetEnabled(!FNoPOISelected);
    PopupTracksCopy->SetEnabled(!FNoPOISelected);
    PopupTracksDelete->SetEnabled(!FNoPOISelected);
    PopupTracksReset->SetEnabled(!FNoPOISelected);
}

// ---- the editor's events ----

void TFrameEditPOIs::ValueEditorGetEditorType(TObject *, int idx, eCalyraEditorType &et)
{
    if (idx >= 0 && idx < POIPropertyCount)
        et = POIProperties[size_t(idx)].Kind;
}

void TFrameEditPOIs::ValueEditorGetDefaultValue(TObject *, int idx, WideString &val)
{
    if (idx < 0 || idx >= POIPropertyCount)
        return;
    const TPOIPropertyInfo &row = POIProperties[size_t(idx)];
    val = row.TranslateDefault ? TranslateText(POIPropertyChoiceSection(idx), row.Default) : WideString(row.Default);
}

void TFrameEditPOIs::ValueEditorGetRowColor(TObject *, int idx, TColor &color)
{
    if (idx < 0 || idx >= POIPropertyCount)
        return;
    const TPOIPropertyInfo &row = POIProperties[size_t(idx)];
    color = TColor(uint32_t(row.Red) | (uint32_t(row.Green) << 8) | (uint32_t(row.Blue) << 16));
}

void TFrameEditPOIs::ValueEditorGetComboBoxItems(TObject *, int idx, TTntStringList *items)
{
    if (!items)
        return;
    if (IsButtonNumberRow(idx)) {
        items->Add(WideString());
        GetButtonNumberList(items);
        return;
    }
    const std::span<const TPOIChoice> choices = POIPropertyChoices(idx);
    switch (idx) {
    case prRemoteDevice: {
        // Item i stands for device i: the empty items keep the places.
        const int sending = ProjectFile ? ProjectFile->GetRemoteSendingDevice() : 0;
        items->Add(Choice(idx, choices[0].Key));
        if (sending >= 1 && sending <= 3)
            for (size_t i = 1; i < choices.size(); ++i)
                items->Add(Choice(idx, sending == 3 || size_t(sending) == i ? choices[i].Key : u""));
        break;
    }
    case prRemoteMode: {
        // The modes beyond "None" need a remote sending device.
        const bool sending = ProjectFile && ProjectFile->GetRemoteSendingDevice() >= 1;
        for (size_t i = 0; i < (sending ? choices.size() : 1); ++i)
            items->Add(Choice(idx, choices[i].Key));
        break;
    }
    default:
        for (const TPOIChoice &c : choices)
            items->Add(Choice(idx, c.Key));
        break;
    }
    if (idx == prVolume)
        for (int i = 1; i <= 100; ++i)
            items->Add(IntToStr(i) + u" %");
    else if (idx == prLoop)
        for (int i = 2; i <= 32; ++i)
            items->Add(u"x" + IntToStr(i));
}

void TFrameEditPOIs::ValueEditorValueEdited(TObject *, int idx, WideString &val)
{
    if (!IsButtonNumberRow(idx) && idx != prSMPTEOffset && idx != prVolume)
        return;
    // The rows that hold a number: a character the number cannot hold, or
    // one that takes it out of its range, is refused alone with the error
    // beep, an edit of which nothing can be held whole. Typed over the sign
    // of differing values, the edit is told without it (the editor's text
    // before it is empty).
    int caret = ValueEditor->GetChangeCaret();
    const std::u16string typed = val.str();
    const std::u16string was = ValueEditor->GetTextBeforeChange().str();
    WideString kept;
    if (IsButtonNumberRow(idx)) {
        kept = KeptButtonNumberText(WideString(was), WideString(typed), caret);
    } else if (idx == prSMPTEOffset) {
        kept = KeptIntegerText(WideString(was), WideString(typed), caret, INT32_MIN, INT32_MAX);
    } else {
        // The volume is typed as its number, and shown as its item ("37 %");
        // any other text is left to the list, which takes "None".
        auto numberOf = [](const std::u16string &Text, size_t &End) {
            End = Text.size();
            while (End > 0 && Text[End - 1] == u' ')
                --End;
            if (End > 0 && Text[End - 1] == u'%')
                --End;
            while (End > 0 && Text[End - 1] == u' ')
                --End;
            const std::u16string number = Text.substr(0, End);
            return std::all_of(number.begin(), number.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })
                       ? std::optional<std::u16string>(number)
                       : std::nullopt;
        };
        size_t end = 0, wasEnd = 0;
        // What is left of "5 %" when its digit is taken out is an empty field.
        const std::optional<std::u16string> number = numberOf(typed, end);
        if (!number) {
            val = WideString(typed);
            return;
        }
        const std::optional<std::u16string> wasNumber = numberOf(was, wasEnd);
        caret = std::min(caret, int(end));
        const WideString digits =
            KeptIntegerText(WideString(wasNumber.value_or(std::u16string())), WideString(*number), caret, 1, 100);
        if (digits.str() != *number)
            MessageBeep(MB_ICONHAND);
        // A number refused whole over an item ("None") gives the item back.
        if (digits.IsEmpty() && !number->empty() && !wasNumber)
            val = WideString(was);
        else
            val = digits.IsEmpty() ? WideString() : digits + u" %";
        return;
    }
    if (kept.str() != typed)
        MessageBeep(MB_ICONHAND);
    val = kept;
}

bool TFrameEditPOIs::CanGiveFile(int Row, const WideString &File)
{
    // An empty name would leave the POIs without their file.
    if (File.IsEmpty())
        return false;
    const TMediaKind kind = Row == prImageFile ? mkImage : mkAudio;
    // The check of every file given to a POI: a mistyped path, a folder or
    // a file of another kind is named with why, and the POIs keep theirs.
    const TMediaCheck check = CheckMediaFile(File, kind);
    const TMediaRefusal refusal = check.Why;
    if (refusal != TMediaRefusal::None) {
        const char16_t *key = refusal == TMediaRefusal::NotThere          ? u"MediaFileNotFound"
                              : refusal == TMediaRefusal::FormatNotOfName ? u"MediaFileFormatNotOfName"
                              : kind == mkImage                           ? u"ImageFileNotPicture"
                                                                          : u"AudioFileNotAudio";
        ShowMessageBox(GetOwner(),
                       TranslateText(u"Warnings", key) + u" '" + hostpath::Shown(File) + u"'" +
                           MediaRefusalDetail(check) + u".",
                       u"POIs", 48);
        return false;
    }
    // A file that one of the POIs cannot hold would be kept beside what its
    // cell shows.
    bool takes = true;
    ForEachEditedPOI(Row, [&](int, int, TCalyraProjectPOI *poi) { takes = takes && MediaCanJoin(poi, kind); });
    if (!takes)
        ReportUnplacedFiles({File});
    return takes;
}

void TFrameEditPOIs::ValueEditorEditBegin(TObject *, int idx, bool &RealTime)
{
    m_editRow = idx;
    m_editPOIs = m_shownPOIs;
    for (TEditedPOI &e : m_editPOIs)
        e.Held = PropertyValue(e.POI, idx);
    RealTime = m_editPOIs.size() == 1 && idx != prAudioFile && idx != prImageFile;
}

void TFrameEditPOIs::ValueEditorGetIsValue(TObject *, int idx, const WideString &val, bool &IsValue)
{
    // What the field keeps while a number is typed ("", "-") is no number
    // yet: it is stored as no offset, and refused when the typing ends so.
    if (idx == prSMPTEOffset)
        IsValue = !val.IsEmpty() && val.str() != u"-";
}

void TFrameEditPOIs::ValueEditorValueChanging(TObject *, int idx, WideString val, bool &accept)
{
    if (idx != prAudioFile && idx != prImageFile)
        return;
    if (!CanGiveFile(idx, val)) {
        accept = false;
        return;
    }
    // Typed, pasted or chosen with "...", a picture is taken as a drop
    // takes it: one the player may not show is attached with a word.
    if (idx == prImageFile && val != ValueEditor->GetValues()->Get(prImageFile))
        WarnAboutPictureSize(val);
}

bool TFrameEditPOIs::WritePropertyValue(TCalyraProjectPOI *POI, int Row, const WideString &val, int comboidx)
{
    // A value of a list row that is none of its items now (one the POIs
    // held when the typing began, given back) is known by its text; a text
    // that names no value changes nothing.
    if ((FlagRowOf(Row) || ItemRowOf(Row)) && comboidx < 0) {
        comboidx = m_valueTexts.ValueOf(Row, val);
        if (comboidx < 0)
            return false;
    }
    // A yes/no row: item 1 ("Yes") sets the flag.
    if (const TFlagRow *f = FlagRowOf(Row)) {
        const bool flag = comboidx == 1;
        if ((POI->*f->Get)() == flag)
            return false;
        (POI->*f->Set)(flag);
        if (Row == prIncludeInTransfer && ProjectSynchronizer)
            ProjectSynchronizer->DoProjectSizeHasChanged();
        return true;
    }
    // A row of numbered items: item i is the value i.
    if (const TItemRow *r = ItemRowOf(Row)) {
        if ((POI->*r->Get)() == comboidx)
            return false;
        (POI->*r->Set)(std::max(comboidx, 0));
        return true;
    }
    // A link to a button number; the empty entry clears it, always counted
    // as a change.
    if (IsButtonNumberRow(Row)) {
        const uint32_t code = CodeOf(val);
        if (!val.IsEmpty() && code == LinkOf(POI, Row))
            return false;
        SetLinkOf(POI, Row, val.IsEmpty() ? 0u : code);
        return true;
    }
    switch (Row) {
    case prTitle:
        if (POI->GetTitle() == val)
            return false;
        POI->SetTitle(val);
        return true;
    case prAudioFile:
    case prImageFile: {
        const TMediaKind kind = Row == prAudioFile ? mkAudio : mkImage;
        if (MediaOfKind(POI, kind)->GetFileName() == val)
            return false;
        GiveMediaFile(POI, kind, val);
        return true;
    }
    case prSMPTEOffset: {
        const int n = int(IntegerTextValue(val));
        if (POI->GetSMPTEOffset() == n)
            return false;
        POI->SetSMPTEOffset(n);
        return true;
    }
    default:  // the read-only rows
        return false;
    }
}

void TFrameEditPOIs::ValueEditorValueChanged(TObject *, int idx, WideString val, int comboidx)
{
    if (idx < 0 || idx >= POIPropertyCount || POIProperties[size_t(idx)].Kind == etReadOnlyEdit)
        return;
    // 1. The value goes to every POI it was typed for, in one bracket: the
    // notifications of all POIs fire once each. Once anything changed, each
    // cell is redrawn.
    if (ProjectSynchronizer)
        ProjectSynchronizer->BeginUpdate();
    bool anything = false;
    ForEachEditedPOI(idx, [&](int c, int r, TCalyraProjectPOI *poi) {
        anything = WritePropertyValue(poi, idx, val, comboidx) || anything;
        if (anything)
            CalyraManagerGridTracks->RedrawCell(c, r);
    });
    // 2. The project is modified.
    if (anything) {
        if (ProjectFile)
            ProjectFile->SetModified();
        if (ProjectSynchronizer)
            ProjectSynchronizer->DoProjectStateHasChanged();
    }
    // 3. A changed audio or picture file changes the project's size, and a
    // file given or taken the counters of its kind.
    const bool mediaChanged = anything && (idx == prAudioFile || idx == prImageFile);
    if (mediaChanged && ProjectSynchronizer) {
        ProjectSynchronizer->DoPOICountHasChanged();
        ProjectSynchronizer->DoProjectSizeHasChanged();
    }
    if (ProjectSynchronizer)
        ProjectSynchronizer->EndUpdate();
    // 4. ... and what the grids and the rows show of it.
    if (mediaChanged) {
        RepaintGrids();
        RefreshValueEditor();
    }
}

void TFrameEditPOIs::ValueEditorButtonClick(TObject *, int idx, WideString &val)
{
    if (idx != prAudioFile && idx != prImageFile)
        return;
    // The sign of differing values names no file to start from.
    WideString chosen;
    if (!ChooseMediaFile(idx, ValueEditor->ShowsDifferingValues() ? WideString() : val, chosen) ||
        !CanGiveFile(idx, chosen))
        return;
    val = chosen;
}

void TFrameEditPOIs::ValueEditorSelect(TObject *, int)
{
    RepaintGrids();
    RefreshValueEditor();
}

void TFrameEditPOIs::ValueEditorClick(TObject *)
{
    RefreshValueEditor();
}

void TFrameEditPOIs::ValueEditorEnter(TObject *)
{
    RepaintGrids();
    RefreshValueEditor();
}

void TFrameEditPOIs::ValueEditorMouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    RefreshValueEditor();
}
