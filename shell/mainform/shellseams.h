// What the main window needs of the preferences, the translation engine and
// the project's files, in one place.
#pragma once

#include "platform/vcl/controls.h"
#include "services/persistentparameters.h"
#include "services/translationengine.h"

#include <functional>

class TStream;
struct TLoadFailure;

// The engine with the packs in Folder, the language Language selected and
// record-missing mode as given.
TTranslationEngine *CreateTranslationEngine(const WideString &Folder, const AnsiString &Language, bool RecordMissing);
// Makes the engine that CreateTranslationEngine returns, with the same
// arguments (tests look at every text the windows ask for); an empty
// function puts the program's own engine back.
using TTranslationEngineMaker =
    std::function<TTranslationEngine *(const WideString &Folder, const AnsiString &Language, bool RecordMissing)>;
void SetTranslationEngineMaker(TTranslationEngineMaker Maker);
// The engine's current language ("" when it cannot tell).
AnsiString CurrentLanguage(TTranslationEngine *Engine);

// Reads the project file FileName (from Source, that file opened by the
// caller, when given), which then names the project; false after a failure,
// which the reading reports itself, or writes to Failure when given, and
// which leaves the project as it was. BeforeTaking: see
// TCalyraProjectFile::LoadFrom.
bool LoadProjectFile(const WideString &FileName, TStream *Source, TLoadFailure *Failure,
                     const std::function<void()> &BeforeTaking);
// Ends every typing that a field takes only when it ends (the property
// editor and the numbers grid of the points-of-interest tab, a route's name
// after F2, a start-up medium's path), as the keyboard leaving the field
// does: the keyboard may still be in the field when the project is saved,
// the window asks whether to save it, or another project takes its place.
void EndPendingTyping();
// Writes the project, a typing that waited for its end included, to its
// file name; false when writing fails.
bool SaveProjectFile();
// What a failed SaveProjectFile raises: "Error while saving project !", the
// file in single quotes and, after a blank line, the system's reason.
WideString SaveErrorMessage();
