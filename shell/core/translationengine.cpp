/*
 * The global engine stays null until something creates it. Here Translate hands the key back
 * unchanged, and TranslateComponent does nothing.
 */
#include "translationengine.h"

TTranslationEngine *TranslationEngine = nullptr;

WideString TTranslationEngine::Translate(const WideString &, const WideString &Key)
{
    return Key;
}

void TTranslationEngine::TranslateComponent(TComponent *, TControl *) {}
