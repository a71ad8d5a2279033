#include "batch/Options.h"

#include "batch/OptionWords.h"

void COptionOverrides::Apply(COptions& options) const
{
    if (m_nPageWidth)
        options.m_nPageWidth = *m_nPageWidth;
    if (m_strSaveFolder)
        options.m_strSaveFolder = *m_strSaveFolder;
    if (m_strEncoding)
        options.m_strEncoding = *m_strEncoding;
    if (m_strOutputEncoding)
        options.m_strOutputEncoding = *m_strOutputEncoding;
    if (m_nJobs)
        options.m_nJobs = *m_nJobs;
    if (m_strMirrorRoot)
        options.m_strMirrorRoot = *m_strMirrorRoot;
    if (m_bOverwrite)
        options.m_bOverwrite = *m_bOverwrite;
    for (size_t i = 0; i < SWITCH_OPTION_COUNT; ++i)
        ApplySwitchOverride(SWITCH_OPTIONS[i], *this, options);
    for (size_t i = 0; i < WORD_OPTION_COUNT; ++i)
        ApplyWordOverride(WORD_OPTIONS[i], *this, options);
}
