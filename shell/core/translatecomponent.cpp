// Translating controls by their names and parent chains.
#include "translationengine.h"

void TTranslationEngine::TranslateComponent(TComponent *, TControl *) {}

WideString TTranslationEngine::GetSectionPath(TControl *) { return WideString(); }
