/*
 * Lays the overrides given for one run over a set of options: a few members are copied by name,
 * the others by walking the tables in OptionWords.cpp.
 */
#include "batch/Options.h"

#include "batch/OptionWords.h"

void COptionOverrides::Apply(COptions& options) const
{
    // Tests whether a width was given, so a given 0 still replaces the 78.
    if (m_nPageWidth)
        options.m_nPageWidth = *m_nPageWidth;
    if (m_strSaveFolder)
        options.m_strSaveFolder = *m_strSaveFolder;
    if (m_nJobs)
        options.m_nJobs = *m_nJobs;
    if (m_strMirrorRoot)
        options.m_strMirrorRoot = *m_strMirrorRoot;
    if (m_bOverwrite)
        options.m_bOverwrite = *m_bOverwrite;
    for (size_t i = 0; i < LABEL_OPTION_COUNT; ++i) {
        const CLabelOption& option = LABEL_OPTIONS[i];
        if (const std::optional<std::string>& given = this->*option.m_pstrOverride)
            options.*option.m_pstrValue = *given;
    }
    for (size_t i = 0; i < SWITCH_OPTION_COUNT; ++i)
        ApplySwitchOverride(SWITCH_OPTIONS[i], *this, options);
    for (size_t i = 0; i < WORD_OPTION_COUNT; ++i)
        ApplyWordOverride(WORD_OPTIONS[i], *this, options);
}
