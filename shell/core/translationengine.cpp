#include "translationengine.h"

TTranslationEngine *TranslationEngine = nullptr;

WideString TTranslationEngine::Translate(const WideString &, const WideString &Key)
{
    return Key;
}
