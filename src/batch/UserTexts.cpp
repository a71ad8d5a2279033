#include "batch/UserTexts.h"

#include <iconv.h>
#include <langinfo.h>

#include <cstdlib>
#include <cstring>

ELanguage LanguageOfLocaleName(const char* name)
{
    if (!name || name[0] != 'j' || name[1] != 'a')
        return ELanguage::English;
    const char next = name[2];
    return next == '\0' || next == '_' || next == '.' || next == '@' ? ELanguage::Japanese : ELanguage::English;
}

ELanguage UserLanguage()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return LanguageOfLocaleName(value);
    }
    return ELanguage::English;
}

bool ConvertToLocaleEncoding(std::string& text)
{
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || !*codeset || std::strcmp(codeset, "UTF-8") == 0)
        return true;
    iconv_t cd = iconv_open(codeset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string result;
    result.resize(text.size() * 4 + 16);
    char* in = text.data();
    size_t inLeft = text.size();
    char* out = result.data();
    size_t outLeft = result.size();
    size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    bool bOk = rc != static_cast<size_t>(-1) && inLeft == 0 && rc == 0;
    if (bOk && iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
        bOk = false;
    iconv_close(cd);
    if (!bOk)
        return false;
    result.resize(result.size() - outLeft);
    text.swap(result);
    return true;
}

std::string UserText(unsigned id, ELanguage language)
{
    std::string text = LoadResString(id, language);
    if (ConvertToLocaleEncoding(text))
        return text;
    text = LoadResString(id, ELanguage::English);
    ConvertToLocaleEncoding(text);
    return text;
}
