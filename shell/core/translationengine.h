// The program's translation engine: user-interface texts by section and key
// from the current language pack. The global TranslationEngine is created by
// the main window before any project or frame text exists.
#pragma once

#include "../../platform/vcl/classes.h"

class TControl;

class TTranslationEngine : public TObject {
public:
    TTranslationEngine() = default;
    ~TTranslationEngine() override = default;
    AnsiString ClassName() const override { return "TTranslationEngine"; }

    // The text stored under Section + "::" + Key, "||" turned into CR LF.
    // Without a language pack the key itself is returned.
    virtual WideString Translate(const WideString &Section, const WideString &Key);
    // Translates Control (null: Root) and every child control by name. A null
    // Root does nothing.
    virtual void TranslateComponent(TComponent *Root, TControl *Control);
};

extern TTranslationEngine *TranslationEngine;
