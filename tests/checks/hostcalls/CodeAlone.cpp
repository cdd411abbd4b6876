// Must not compile: a code alone would be taken for the start index (CC_UTF8 is 99), so the
// conversion would begin at the 100th character.
#include "GSRoot/UniString.hpp"

const char* Utf8Of(const GS::UniString& text) {
    return text.ToCStr(CC_UTF8).Get();
}
