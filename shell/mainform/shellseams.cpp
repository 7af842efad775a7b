#include "shellseams.h"

#include "model/projectfile.h"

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

bool LoadProjectFile()
{
    return ProjectFile && ProjectFile->Load();
}

bool SaveProjectFile()
{
    return ProjectFile && ProjectFile->Save();
}
