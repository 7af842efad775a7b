#include "shellseams.h"

#include "model/projectfile.h"

#if !__has_include("shell/core/persistentparameters.h")
TPersistentParameters *PersistentParameters = nullptr;

TTranslationEngine *CreateTranslationEngine(const WideString &, const AnsiString &, bool)
{
    return new TTranslationEngine();
}

AnsiString CurrentLanguage(TTranslationEngine *)
{
    return AnsiString();
}
#else
TTranslationEngine *CreateTranslationEngine(const WideString &Folder, const AnsiString &Language, bool RecordMissing)
{
    auto *engine = new TTranslationEngine(u"Calyra Manager", Folder, Language.ToWide());
    engine->SetRecordMissing(RecordMissing);
    engine->SelectLanguage(Language.ToWide());
    return engine;
}

AnsiString CurrentLanguage(TTranslationEngine *Engine)
{
    return Engine ? Engine->GetCurrentLanguage().ToAnsi() : AnsiString();
}
#endif

bool LoadProjectFile()
{
    return ProjectFile && ProjectFile->Load();
}

bool SaveProjectFile()
{
    return ProjectFile && ProjectFile->Save();
}
