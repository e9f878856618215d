#include "lang/language.h"

void ApplyLanguage(Language, const WindowLookup&)
{
}
