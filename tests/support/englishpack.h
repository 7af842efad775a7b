// The English language pack in the place of the test's translation engine
// (a recording one, as a rule) while the guard lives: for the program's own
// words in a box or a picture. The engine the test had comes back however
// the test ends, also at a failed ASSERT.
#pragma once

#include "platform/files/hostpath.h"
#include "services/translationengine.h"

namespace testsupport {

class EnglishPack {
public:
    // From the packs in Folder: the built program's, unless told.
    explicit EnglishPack(const WideString &AppName = u"Calyra Manager",
                         const WideString &Folder = WideString::FromUtf8(hostpath::ProgramFile("Language Packs")))
        : engine(AppName, Folder, u"0x0809")
    {
        TranslationEngine = &engine;
    }
    ~EnglishPack() { TranslationEngine = m_was; }
    EnglishPack(const EnglishPack &) = delete;
    EnglishPack &operator=(const EnglishPack &) = delete;

private:
    TTranslationEngine *const m_was = TranslationEngine;

public:
    TTranslationEngine engine;
};

} // namespace testsupport
