/*
 * Joins the main window to the translation engine and the project file: a settable maker can
 * replace the engine the program builds, and the load, save and typing helpers act on the global
 * ProjectFile and the three editor frames, skipping any that is null. SaveProjectFile ends pending
 * typing before writing, so text still in a field is saved; SaveErrorMessage then reads the save
 * error that the project kept.
 */
#include "shellseams.h"

#include "editors/frameeditpois.h"
#include "editors/frameeditroutes.h"
#include "model/calyrautils.h"
#include "model/projectfile.h"
#include "platform/win/syserror.h"
#include "settings/frameeditsettings.h"

namespace {
// Empty until SetTranslationEngineMaker gives one; while it is empty, CreateTranslationEngine
// builds the engine itself.
TTranslationEngineMaker s_engineMaker;
}

void SetTranslationEngineMaker(TTranslationEngineMaker Maker)
{
    s_engineMaker = std::move(Maker);
}

TTranslationEngine *CreateTranslationEngine(const WideString &Folder, const AnsiString &Language, bool RecordMissing)
{
    if (s_engineMaker)
        return s_engineMaker(Folder, Language, RecordMissing);
    auto *engine = new TTranslationEngine(u"Calyra Manager", Folder, Language.ToWide());
    engine->SetRecordMissing(RecordMissing);
    engine->SelectLanguage(Language.ToWide());
    return engine;
}

AnsiString CurrentLanguage(TTranslationEngine *Engine)
{
    return Engine ? Engine->GetCurrentLanguage().ToAnsi() : AnsiString();
}

bool LoadProjectFile(const WideString &FileName, TStream *Source, TLoadFailure *Failure,
                     const std::function<void()> &BeforeTaking)
{
    return ProjectFile && ProjectFile->LoadFrom(FileName, Source, Failure, BeforeTaking);
}

void EndPendingTyping()
{
    // Every field that takes its text only when the typing ends: the
    // property editor and the numbers grid, a route's name after F2, a
    // start-up medium's path.
    if (FrameEditPOIs)
        FrameEditPOIs->EndTyping();
    if (FrameEditRoutes)
        FrameEditRoutes->EndTyping();
    if (FrameEditSettings)
        FrameEditSettings->EndTyping();
}

bool SaveProjectFile()
{
    EndPendingTyping();
    return ProjectFile && ProjectFile->Save();
}

WideString SaveErrorMessage()
{
    const WideString text(u"Error while saving project !");
    if (!ProjectFile)
        return text;
    // A save error of 0 carries no system reason, so the text of ERROR_GEN_FAILURE is shown in its
    // place.
    const uint32_t code = ProjectFile->GetSaveError();
    return text + u" '" + ProjectFile->GetFileName() + u"'.\r\n\r\n" +
           GetSystemErrorText(int(code ? code : uint32_t(ERROR_GEN_FAILURE)));
}
